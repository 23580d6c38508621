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

std::string DirectoryOf(const std::string& path) {
  size_t sep = path.find_last_of("/\\");
  return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

}  // namespace importador
