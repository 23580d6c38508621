/*
 * Builds the operator's messages: fixed texts as constants, and texts that name a file or stage
 * put together from paths and stage indexes.
 */
#include "import/texts.h"

namespace importador {

const char kWaitText[] = "Realizando Importações";
const char kSuccessText[] = "Importação Realizada com Sucesso!";

const char kExportChangedText[] =
    "O arquivo mudou enquanto era lido: outro programa gravou nele ou o substituiu. Nada foi "
    "carregado dele; espere esse programa terminar e tente de novo";

const char kExportNotAFileText[] =
    "Isto não é um arquivo que possa ser lido como arquivo de exportação (é uma pasta, um pipe "
    "ou um dispositivo); escolha o arquivo de texto gerado pela folha de pagamento";

std::string WorkFileAsExportText(const std::string& export_path, const std::string& table_path) {
  return "O arquivo de exportação " + export_path +
         " tem o nome de um arquivo que a importação grava ou apaga ao lado da tabela " +
         table_path +
         "; mude o nome dele ou mova-o para outra pasta e escolha-o de novo. Nada foi "
         "alterado";
}

std::string StageFileName(const Stage& stage) {
  // Indexed by stage.index, so the order must follow Stages() and the index must be 0 to 3.
  static const char* const kNames[] = {"Funcionários", "Seções", "Funções", "Sindicatos"};
  return std::string("arquivo de ") + kNames[stage.index];
}

// Any kind other than kSameAsStage is worded as a line-length mismatch, and sign.other must point
// at a stage in every case.
std::string WrongFileReason(const Stage& stage, const WrongFileSign& sign) {
  if (sign.kind == WrongFileSign::Kind::kSameAsStage)
    return "é o mesmo arquivo escolhido antes como " + StageFileName(*sign.other);
  // Example: length 150, other the union stage, expected 200, stage 0 gives "as linhas dele têm
  // 150 caracteres, o tamanho das do arquivo de Sindicatos; as do arquivo de Funcionários têm
  // 200".
  return "as linhas dele têm " + std::to_string(sign.length) + " caracteres, o tamanho das do " +
         StageFileName(*sign.other) + "; as do " + StageFileName(stage) + " têm " +
         std::to_string(sign.expected);
}

}  // namespace importador
