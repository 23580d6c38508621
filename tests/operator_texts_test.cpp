// The texts the program adds of its own, each against its Portuguese wording: what the
// operator reads in the window's boxes and on the console.
#include <gtest/gtest.h>

#include <string>

#include "app/texts.h"
#include "app/undo_choice.h"
#include "cli/texts.h"
#include "import/texts.h"
#include "platform/file.h"
#include "tables/table/generation.h"

namespace importador {
namespace {

// Builds an undo candidate whose status reports 10 records now and 1 before, so each text shows
// the plural and the singular wording together. was_undo switches to the undone wording (desfeita,
// Refazer, refeita). changed_since and a non-empty refusal each add a parenthesised note to the
// list line; in the cases below the refusal's own words never reach that line.
UndoCandidate Candidate(bool was_undo, bool changed_since, std::string refusal) {
  UndoCandidate c;
  c.table = "C:\\export\\funciona.dbf";
  c.status.available = true;
  c.status.when = "2026-12-13 07:19:40";
  c.status.was_undo = was_undo;
  c.status.records_now = 10;
  c.status.records_before = 1;
  c.status.only_changed_since = changed_since;
  c.status.refusal = std::move(refusal);
  return c;
}

// Every text is built from the same four candidates and one stage report, so a change in a shared
// piece, such as the time format, shows up in many cases at once.
TEST(OperatorTextsTest, EachInItsWording) {
  const UndoCandidate imported = Candidate(false, false, "");
  const UndoCandidate undone = Candidate(true, false, "");
  // Both the flag and a refusal are set here, and the list line shows the changed-since note
  // rather than the refused one.
  const UndoCandidate changed = Candidate(false, true, "alterada");
  const UndoCandidate broken = Candidate(false, false, "quebrada");
  // The path is made absolute at run time, so the expected batch line below splices in this same
  // value instead of a fixed path.
  const std::string export_path = AbsolutePath("funcionarios.txt");
  // This report feeds the batch stage line: 12 is written as "12 registro(s)" and 0.5 as "0,50 s",
  // with a decimal comma and two places.
  StageReport report{export_path, "C:\\export\\funciona.dbf", 12, 0.5, ""};
  // what names the case in a failure message. text is what the code produced, and want is the
  // exact Portuguese it must equal, including line breaks and accents.
  struct Case {
    const char* what;
    std::string text;
    std::string want;
  };
  // The stored time, year first and with seconds, is shown day first and without seconds. A time
  // of any other shape passes through as written. Each case stands alone, so their order does not
  // matter.
  const Case cases[] = {
      {"a time as the operator writes it", WhenText("2026-12-13 07:19:40"), "13/12/2026 07:19"},
      {"a time of another shape", WhenText("ontem"), "ontem"},
      {"export file under a work file's name",
       WorkFileAsExportText("C:\\e\\funciona.dbf.novo", "C:\\e\\funciona.dbf"),
       "O arquivo de exportação C:\\e\\funciona.dbf.novo tem o nome de um arquivo que a "
       "importação grava ou apaga ao lado da tabela C:\\e\\funciona.dbf; mude o nome dele ou "
       "mova-o para outra pasta e escolha-o de novo. Nada foi alterado"},
      {"export file changed while read", kExportChangedText,
       "O arquivo mudou enquanto era lido: outro programa gravou nele ou o substituiu. Nada foi "
       "carregado dele; espere esse programa terminar e tente de novo"},
      {"start-up failure", StartFailureText(kMainWindowPart, 1400),
       "A janela principal não pôde ser criada (erro 1400). Feche outros programas e abra o "
       "Importador de novo; se o erro continuar, reinicie o computador e, persistindo, chame o "
       "suporte."},
      {"file dialog failure", FileDialogFailureText(static_cast<long>(0x80040154)),
       "A janela de escolha de arquivo do Windows não pôde ser aberta (erro 0x80040154). Feche "
       "outros programas e abra o Importador de novo; se o erro continuar, reinicie o computador "
       "e, persistindo, chame o suporte."},
      {"undo list, an import", UndoListLine(imported),
       "C:\\export\\funciona.dbf\nimportação de 13/12/2026 07:19: hoje 10 registros, antes 1 "
       "registro"},
      {"undo list, an undo", UndoListLine(undone),
       "C:\\export\\funciona.dbf\ndesfeita em 13/12/2026 07:19: hoje 10 registros, antes 1 "
       "registro"},
      {"undo list, changed since", UndoListLine(changed),
       "C:\\export\\funciona.dbf\nimportação de 13/12/2026 07:19: hoje 10 registros, antes 1 "
       "registro (alterada depois por outro programa)"},
      {"undo list, refused", UndoListLine(broken),
       "C:\\export\\funciona.dbf\nimportação de 13/12/2026 07:19: hoje 10 registros, antes 1 "
       "registro (não pode ser desfeita)"},
      {"undo question", UndoQuestion(imported),
       "Desfazer a importação de 13/12/2026 07:19 da tabela\nC:\\export\\funciona.dbf?\n\nA "
       "tabela voltará a ter 1 registro (hoje tem 10 registros)."},
      {"undo question after an undo", UndoQuestion(undone),
       "Refazer a importação desfeita em 13/12/2026 07:19 da tabela\nC:\\export\\funciona.dbf?"
       "\n\nA tabela voltará a ter 1 registro (hoje tem 10 registros)."},
      {"undo question, changed since", UndoChangedQuestion(changed),
       "A tabela\nC:\\export\\funciona.dbf\nfoi alterada por outro programa depois da importação "
       "de 13/12/2026 07:19. Voltar ao conteúdo anterior perde essas alterações.\n\nContinuar "
       "mesmo assim?"},
      {"undo done", UndoDoneText(imported.table, imported.status),
       "Importação desfeita.\n\nC:\\export\\funciona.dbf: voltou a ter 1 registro (tinha 10 "
       "registros)."},
      {"undo of an undo done", UndoDoneText(undone.table, undone.status),
       "Importação refeita.\n\nC:\\export\\funciona.dbf: voltou a ter 1 registro (tinha 10 "
       "registros)."},
      {"batch undo done", UndoDoneLine(imported.table, imported.status),
       "C:\\export\\funciona.dbf: desfeita a importação de 13/12/2026 07:19; a tabela voltou a "
       "ter 1 registro (tinha 10 registros)."},
      {"batch undo status", UndoStatusLine(imported.table, imported.status),
       "C:\\export\\funciona.dbf: a importação de 13/12/2026 07:19 pode ser desfeita com "
       "--desfazer: a tabela voltaria a ter 1 registro (hoje tem 10 registros)"},
      {"batch undo status after an undo", UndoStatusLine(undone.table, undone.status),
       "C:\\export\\funciona.dbf: a importação desfeita em 13/12/2026 07:19 pode ser desfeita "
       "com --desfazer: a tabela voltaria a ter 1 registro (hoje tem 10 registros)"},
      {"batch stage line", LoadedLine(report),
       "C:\\export\\funciona.dbf: 12 registro(s) carregado(s) de " + export_path + " em 0,50 s"},
  };
  // All cases share one expectation, so the streamed description is what tells which text
  // differed.
  for (const Case& c : cases) EXPECT_EQ(c.text, c.want) << c.what;
}

// The texts the system's users know stay as they always read.
TEST(OperatorTextsTest, KnownTextsStay) {
  // These are C strings, so EXPECT_STREQ compares their characters where EXPECT_EQ would compare
  // pointers.
  EXPECT_STREQ(kInformationCaption, "Information");
  EXPECT_STREQ(kStartFailureCaption, "Application Error");
  EXPECT_STREQ(kSuccessText, "Importação Realizada com Sucesso!");
  EXPECT_STREQ(kWaitText, "Realizando Importações");
  EXPECT_STREQ(kMainCaption, "Importação do Zelto para o Ponto");
}

}  // namespace
}  // namespace importador
