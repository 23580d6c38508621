/*
 * Holds the program's Portuguese texts and builds its messages from import results: the error and
 * success boxes, start-up and file-dialog failures, the question for a file that looks wrong, and
 * the undo list lines, questions and reports. Record counts are worded through Records. Failures
 * at start-up end with the same advice to the operator.
 */
#include "app/texts.h"

#include <cstdio>

#include "app/undo_choice.h"
#include "import/texts.h"
#include "kit/ascii.h"
#include "tables/table/generation.h"

namespace importador {

const char kMainCaption[] = "Importação do Zelto para o Ponto";
const char kInstructions[] =
    "Forneça os arquivos na seguinte ordem:\r\n"
    "\r\n"
    "1º - Arquivo de Funcionários\r\n"
    "\r\n"
    "2º - Arquivo de Seções\r\n"
    "\r\n"
    "3º - Arquivo de Funções\r\n"
    "\r\n"
    "4º - Arquivo de Sindicatos\r\n"
    "\r\n"
    "Obs: A ordem dos arquivos deve ser seguida para evitar possíveis erros.";
const char kInformationCaption[] = "Information";
const char kStartFailureCaption[] = "Application Error";

const char kWindowClassPart[] = "A janela principal não pôde ser registrada no Windows";
const char kFontsPart[] = "A fonte Tahoma da janela não pôde ser carregada";
const char kMainWindowPart[] = "A janela principal não pôde ser criada";
const char kPanelsPart[] = "Os painéis da janela principal não puderam ser criados";
const char kButtonsPart[] = "Os botões da janela principal não puderam ser criados";

const char kUndoMenuItem[] = "Desfazer a última importação...";
const char kUndoCaption[] = "Desfazer importação";
const char kUndoListLabel[] =
    "Escolha a tabela cuja última importação deve ser desfeita.\n"
    "Para uma tabela de outra pasta, use \"Outra tabela...\".";
const char kUndoEmptyListLabel[] =
    "Nenhuma tabela da pasta de dados ou das últimas importações pode ser desfeita.\n"
    "Para uma tabela de outra pasta, use \"Outra tabela...\".";
const char kUndoOtherTableTitle[] = " Selecione a tabela cuja última importação deve ser desfeita ";
const char kTableFilterName[] = "Tabelas (*.dbf)";

namespace {

// What to do after a failure at start-up, where nothing of the program's own is at fault.
constexpr char kStartAdvice[] =
    " Feche outros programas e abra o Importador de novo; se o erro continuar, reinicie o "
    "computador e, persistindo, chame o suporte.";

// Only exactly one is singular: "1 registro", but "0 registros" and "2 registros".
std::string Records(uint32_t n) {
  return std::to_string(n) + (n == 1 ? " registro" : " registros");
}

}  // namespace

std::string ApplicationTitle(const std::string& exe_name) {
  std::string title = exe_name.substr(0, exe_name.find('.'));
  for (size_t i = 1; i < title.size(); i++) title[i] = AsciiLower(title[i]);
  return title;
}

std::string ErrorBoxText(const std::string& message, const std::string& file, uint64_t line,
                         const std::string& field) {
  // A message ending in a letter gets a period, while one ending in ".", "!" or ")" is left alone,
  // their codes lying at or below that of ".".
  std::string text = message;
  // A character beyond ASCII is made of bytes above 0x7F, so its last byte decides alike.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  std::string where;
  if (!file.empty()) where += "\nArquivo: " + file;
  if (line != 0) where += "\nLinha: " + std::to_string(line);
  if (!field.empty()) where += "\nCampo: " + field;
  if (!where.empty()) text += "\n" + where;
  return text;
}

std::string ErrorBoxText(const ImportError& e) {
  const std::string message = e.what();
  // The field as the message above names it: the table's spelling ('SAL_CONT'), not the
  // layout's (sal_cont), so that the operator sees one field, not two.
  std::string field = e.field();
  // Looks for the field in quotes, ignoring ASCII case. At the first match the field takes the
  // message's spelling, so the field data_adm with 'Data_Adm' in the message becomes Data_Adm.
  // With no match, the field stays as given.
  if (!field.empty()) {
    const std::string quoted = "'" + field + "'";
    // The bound keeps each compared slice inside the message, so a message shorter than the quoted
    // field is never searched.
    for (size_t at = 0; at + quoted.size() <= message.size(); at++) {
      if (EqualsIgnoringAsciiCase(std::string_view(message).substr(at, quoted.size()), quoted)) {
        field = message.substr(at + 1, field.size());
        break;
      }
    }
  }
  std::string text = ErrorBoxText(message, e.file(), e.line(), field);
  // The text read from the file goes below the location lines, in quotes. A nonzero
  // other_separator adds the decimal-separator hint after an empty line.
  if (!e.file_text().empty()) text += "\nNo arquivo: '" + e.file_text() + "'";
  if (e.other_separator() != 0) text += "\n\n" + DecimalSeparatorHint(e.other_separator());
  return text;
}

std::string DecimalSeparatorHint(char works) {
  // The regional separator is taken as the one that failed: "," working means "." is set, and any
  // other value means ",".
  const std::string regional(1, works == ',' ? '.' : ',');
  const std::string other(1, works);
  return "O separador decimal das configurações regionais do Windows (\"" + regional +
         "\") não lê os valores deste arquivo; com \"" + other +
         "\" o valor seria aceito. Se o arquivo usa \"" + other +
         "\" nos valores, mude o separador decimal para \"" + other +
         "\" no Painel de Controle (Região, Configurações adicionais) e importe de novo.";
}

std::string SuccessBoxText(const std::string& message, const std::vector<StageReport>& loaded) {
  std::string text = message;
  if (!loaded.empty()) text += "\n";
  for (const StageReport& r : loaded) {
    // The count is cut to 32 bits for the wording.
    text += "\n" + r.table_path + ": " + Records(static_cast<uint32_t>(r.records));
    if (!r.note.empty()) text += "\n" + r.note;
  }
  return text;
}

std::string StartFailureText(const char* what, unsigned long system_error) {
  // For example, the part text with error 5 gives "... (erro 5). Feche outros programas...", since
  // the advice starts with its own space.
  return std::string(what) + " (erro " + std::to_string(system_error) + ")." + kStartAdvice;
}

std::string FileDialogFailureText(long hresult) {
  char code[16];
  // Gives eight upper-case hex digits of the 32-bit code, such as 80070005, in a buffer with room
  // to spare.
  std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(hresult));
  return std::string("A janela de escolha de arquivo do Windows não pôde ser aberta (erro 0x") +
         code + ")." + kStartAdvice;
}

std::string LooksWrongQuestion(const Stage& stage, const std::string& path,
                               const WrongFileSign& sign) {
  // Names the expected file through StageFileName and the reason through WrongFileReason, then
  // asks whether to load the file into the stage's table.
  return "O arquivo\n" + path + "\nnão parece ser o " + StageFileName(stage) + ": " +
         WrongFileReason(stage, sign) + ".\n\nCarregar este arquivo na tabela " + stage.table_file +
         " mesmo assim?\n\nSim: carrega o arquivo.\nNão: pula esta tabela, "
         "que fica como está.";
}

std::string UndoListLine(const UndoCandidate& c) {
  // Gives two lines: the table, then when it was imported or undone, with today's and the earlier
  // record counts.
  std::string line = c.table + "\n" + (c.status.was_undo ? "desfeita em " : "importação de ") +
                     WhenText(c.status.when) + ": hoje " + Records(c.status.records_now) +
                     ", antes " + Records(c.status.records_before);
  // A change by another program is reported in preference to a refusal, so when both hold only the
  // first shows.
  if (c.status.only_changed_since) return line + " (alterada depois por outro programa)";
  if (!c.status.refusal.empty()) return line + " (não pode ser desfeita)";
  return line;
}

std::string UndoQuestion(const UndoCandidate& c) {
  // A status that records an undo turns the question into a redo of that undo.
  const std::string what =
      c.status.was_undo ? "Refazer a importação desfeita em " : "Desfazer a importação de ";
  return what + WhenText(c.status.when) + " da tabela\n" + c.table +
         "?\n\nA tabela voltará a ter " + Records(c.status.records_before) + " (hoje tem " +
         Records(c.status.records_now) + ").";
}

std::string UndoChangedQuestion(const UndoCandidate& c) {
  return "A tabela\n" + c.table + "\nfoi alterada por outro programa depois da " +
         (c.status.was_undo ? "última mudança, em " : "importação de ") + WhenText(c.status.when) +
         ". Voltar ao conteúdo anterior perde essas alterações.\n\nContinuar mesmo assim?";
}

std::string UndoDoneText(const std::string& table, const UndoStatus& undone) {
  // records_before is given as the count the table went back to and records_now as the count it
  // had, so 120 and 150 read "voltou a ter 120 registros (tinha 150 registros)".
  return std::string(undone.was_undo ? "Importação refeita." : "Importação desfeita.") + "\n\n" +
         table + ": voltou a ter " + Records(undone.records_before) + " (tinha " +
         Records(undone.records_now) + ").";
}

}  // namespace importador
