#include "cli/batch_ui.h"

#include <cstdio>

#include "platform/file.h"

namespace importador {

namespace {

// Beyond this the operator is shown how far the work has come.
constexpr std::chrono::seconds kQuietTime(1);

std::string Seconds(double seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", seconds);
  std::string text = buf;
  for (char& c : text) {
    if (c == '.') c = ',';
  }
  return text;
}

}  // namespace

void ProgressLine::Start(const std::string& label) {
  label_ = label;
  last_percent_ = -1;
  start_ = std::chrono::steady_clock::now();
}

void ProgressLine::Update(const StageProgress& progress) {
  if (!enabled_ || progress.bytes_total == 0) return;
  if (!shown_ && std::chrono::steady_clock::now() - start_ < kQuietTime) return;
  int percent = static_cast<int>(progress.bytes_done * 100 / progress.bytes_total);
  if (percent == last_percent_ && !progress.lines_done) return;
  last_percent_ = percent;
  shown_ = true;
  // Writing the table out (its index above all) takes a while after the last line.
  std::fprintf(stderr, "\r%s: %3d%%%s", label_.c_str(), percent,
               progress.lines_done ? ", gravando..." : "");
  std::fflush(stderr);
}

void ProgressLine::Clear() {
  if (!shown_) return;
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(label_.size()) + 20, "");
  std::fflush(stderr);
  shown_ = false;
}

bool BatchUi::ChooseExportFile(const Stage& stage, std::string* path) {
  const size_t index = stage.index;
  if (export_files_[index].empty()) {
    std::printf("%s: nenhum arquivo informado; tabela não alterada\n", stage.table_file);
    std::fflush(stdout);  // each stage's line is out before the next stage starts
    return false;
  }
  *path = export_files_[index];
  progress_.Start(stage.table_file);
  return true;
}

void BatchUi::ShowMessage(const std::string& text) {
  std::printf("%s\n", text.c_str());
}

void BatchUi::Progress(const Stage&, const StageProgress& progress) {
  progress_.Update(progress);
}

void BatchUi::StageDone(const Stage&, const StageReport& report) {
  progress_.Clear();
  if (!report.note.empty()) std::fprintf(stderr, "Aviso: %s\n", report.note.c_str());
  std::printf("%s: %llu registro(s) carregado(s) de %s em %s s\n", report.table_path.c_str(),
              static_cast<unsigned long long>(report.records),
              AbsolutePath(report.export_path).c_str(), Seconds(report.seconds).c_str());
  std::fflush(stdout);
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

}  // namespace importador
