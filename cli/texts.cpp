/*
 * Builds the Portuguese lines the command-line tool prints: per-stage results, notes, verification
 * counts, failures, file warnings and undo status. Export paths from reports, errors and warnings
 * pass through AbsolutePath, as do the paths checked by NoProblemsLine. Times use a decimal comma,
 * and record counts are worded in the singular or the plural. DescribeError and DescribeWarning
 * put the location first, then the message. The undo lines are read from an UndoStatus.
 */
#include "cli/texts.h"

#include <cstdio>

#include "platform/file.h"

namespace importador {

namespace {

// Prints two decimals and turns the point into a comma, so 1.5 seconds gives "1,50".
std::string Seconds(double seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", seconds);
  std::string text = buf;
  for (char& c : text) {
    if (c == '.') c = ',';
  }
  return text;
}

std::string Records(uint32_t n) {
  // For example, 1 gives "1 registro" and 0 gives "0 registros".
  return std::to_string(n) + (n == 1 ? " registro" : " registros");
}

}  // namespace

std::string NoFileGivenLine(const Stage& stage) {
  return std::string(stage.table_file) + ": nenhum arquivo informado; tabela não alterada";
}

std::string LoadedLine(const StageReport& report) {
  // The table path is printed as given; only the export path is made absolute.
  return report.table_path + ": " + std::to_string(report.records) +
         " registro(s) carregado(s) de " + AbsolutePath(report.export_path) + " em " +
         Seconds(report.seconds) + " s";
}

const char kWritingTableSuffix[] = ", gravando...";

std::string NoteLine(const std::string& note) {
  return "Aviso: " + note;
}

std::string NoProblemsLine(const std::string& path) {
  return AbsolutePath(path) + ": sem problemas";
}

std::string ProblemCountLine(uint64_t problems) {
  return std::to_string(problems) + " linha(s) com problema";
}

std::string DescribeError(const ImportError& e) {
  std::string text;
  if (!e.file().empty()) text += AbsolutePath(e.file());
  if (e.line() != 0) text += ", linha " + std::to_string(e.line());
  if (!e.field().empty()) text += ", campo " + e.field();
  if (!text.empty()) text += ": ";
  // The engine separates the parts of some messages with a carriage return, which would
  // overwrite the line on a terminal.
  for (char c : std::string(e.what())) text += c == '\r' ? '\n' : c;
  if (!e.file_text().empty()) text += " (no arquivo: '" + e.file_text() + "')";
  // A zero other_separator means no other separator would have helped. Otherwise the line suggests
  // that character with --separador-decimal, for example ','.
  if (e.other_separator() != 0) {
    std::string sep(1, e.other_separator());
    text += "; lido com o separador decimal '" + sep +
            "' o valor seria aceito: se for esse o separador do arquivo, use "
            "--separador-decimal " +
            sep;
  }
  return text;
}

std::string DescribeWarning(const FileWarning& w) {
  std::string text = "Aviso: " + AbsolutePath(w.path);
  if (w.line != 0) text += ", linha " + std::to_string(w.line);
  text += ": ";
  switch (w.kind) {
    case FileWarning::Kind::kUtf8:
      text += std::to_string(w.lines) +
              " linha(s) com acentos gravados em UTF-8; o arquivo deve ser gravado na página "
              "de código ANSI do sistema, senão os acentos chegam errados e os campos se "
              "deslocam";
      break;
    case FileWarning::Kind::kOtherLayout:
      // Compares the line length of the other stage's layout with `expected`, this stage's own
      // length.
      text += std::to_string(w.lines) + " linha(s) com " +
              std::to_string(LineLength(*w.other->layout)) +
              " caracteres, o tamanho do layout "
              "de " +
              w.other->table_file + " (este tem " + std::to_string(w.expected) +
              "): o arquivo parece ser de outra etapa";
      break;
    case FileWarning::Kind::kTableFile:
      text += "o arquivo é uma tabela (.dbf), não um arquivo de exportação";
      break;
    case FileWarning::Kind::kLastLineShort:
      text += "a última linha não tem fim de linha e tem só " + std::to_string(w.length) + " de " +
              std::to_string(w.expected) + " caracteres: o arquivo parece cortado";
      break;
    case FileWarning::Kind::kTableCodePage: {
      char mark[8];
      std::snprintf(mark, sizeof mark, "0x%02X", w.mark);
      // A table_code_page of 0 means the mark names no code page the engine knows.
      if (w.table_code_page != 0) {
        text += "a tabela está marcada com a página de código " +
                std::to_string(w.table_code_page) + " (marca " + mark + ")";
      } else {
        text += std::string("a tabela tem a marca de página de código ") + mark +
                ", que o Importador não conhece,";
      }
      text += " e a importação grava o texto na página de código " +
              std::to_string(w.written_code_page) +
              " do sistema: os acentos aparecerão trocados nos programas que seguem a marca; "
              "confira se é a tabela certa";
      break;
    }
  }
  return text;
}

std::string LooksWrongWarning(const Stage& stage, const std::string& path,
                              const WrongFileSign& sign) {
  return "Aviso: " + AbsolutePath(path) + ": não parece ser o " + StageFileName(stage) + ": " +
         WrongFileReason(stage, sign) + "; carregado mesmo assim em " + stage.table_file;
}

std::string UndoDoneLine(const std::string& table, const UndoStatus& before) {
  // With was_undo set, the last change was itself an undo, so undoing it puts the import back.
  // records_before is what the table will hold and records_now what it held.
  return table +
         (before.was_undo ? ": refeita a importação desfeita em " : ": desfeita a importação de ") +
         WhenText(before.when) + "; a tabela voltou a ter " + Records(before.records_before) +
         " (tinha " + Records(before.records_now) + ").";
}

const char kUndoForceHint[] = "Use --forcar para desfazer mesmo assim.";

std::string UndoStatusLine(const std::string& full, const UndoStatus& s) {
  // The cases are tried in this order: nothing to undo; only a later change stands in the way, so
  // --forcar would do; any other refusal; otherwise the undo can go ahead.
  if (!s.available) return full + ": nenhuma importação anterior para desfazer";
  const std::string what =
      (s.was_undo ? ": a importação desfeita em " : ": a importação de ") + WhenText(s.when);
  std::string text = full + what +
                     " pode ser desfeita com --desfazer: " + "a tabela voltaria a ter " +
                     Records(s.records_before) + " (hoje tem " + Records(s.records_now) + ")";
  if (s.only_changed_since) return text + ", mas só com --forcar: " + s.refusal;
  if (!s.refusal.empty()) return full + what + " não pode ser desfeita: " + s.refusal;
  return text;
}

}  // namespace importador
