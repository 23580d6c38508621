/*
 * The four stages live in a function-local static array built on the first call, so the returned
 * span stays valid for the whole run.
 */
#include "import/stages.h"

namespace importador {

const char kDataDirAlias[] = "SIS";

std::span<const Stage> Stages() {
  // Each index must equal its place here, because callers use it to index Stages() and texts.cpp's
  // name table.
  static const Stage kStages[] = {
      {0, " Selecione o arquivo de Funcionário a ser importado ", "ibdFunciona", "funciona.dbf",
       TableHome::kBesideExportFile, &EmployeeLayout()},
      {1, " Selecione o arquivo de Seção a ser importado ", "ibdSecao", "secao.dbf",
       TableHome::kDataDir, &SectionLayout()},
      {2, " Selecione o arquivo de Função a ser importado ", "ibdFuncao", "FUNCAO.dbf",
       TableHome::kDataDir, &JobFunctionLayout()},
      {3, " Selecione o arquivo de Sindicato a ser importado ", "ibdSindicat", "sindicat.dbf",
       TableHome::kBesideExportFile, &UnionLayout()},
  };
  return kStages;
}

}  // namespace importador
