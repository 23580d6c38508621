#include "import/stages.h"

namespace importador {

const char kDataDirAlias[] = "SIS";

std::span<const Stage> Stages() {
  static const Stage kStages[] = {
      {" Selecione o arquivo de Funcionário a ser importado ", "ibdFunciona", "funciona.dbf",
       TableHome::kBesideExportFile, &EmployeeLayout()},
      {" Selecione o arquivo de Seção a ser importado ", "ibdSecao", "secao.dbf",
       TableHome::kDataDir, &SectionLayout()},
      {" Selecione o arquivo de Função a ser importado ", "ibdFuncao", "FUNCAO.dbf",
       TableHome::kDataDir, &JobFunctionLayout()},
      {" Selecione o arquivo de Sindicato a ser importado ", "ibdSindicat", "sindicat.dbf",
       TableHome::kBesideExportFile, &UnionLayout()},
  };
  return kStages;
}

}  // namespace importador
