/*
 * Prints a table for a console: its path, code page, memo file state, fields and record count,
 * then every record field by field. ShowTable opens a TableReader and hands it to a Shower, which
 * formats one field of one record at a time. The Shower shows type '0' and Q as hex, memo types by
 * way of the reader's memo item, ".NULL." when the reader gives no value, and other fields as
 * quoted text. VarlengthBits is worked out once per table so that Shower can find each V or Q
 * field's used length in _NullFlags.
 */
#include "cli/show_table.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/codepage.h"
#include "tables/dbf/code_page_mark.h"
#include "tables/table/table_reader.h"

namespace importador {

namespace {

// Text for one line of the console: control bytes (a NUL above all, which would end the
// line) and the backslash written as escapes, so that every byte the field holds shows.
std::string Escaped(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    const unsigned char b = static_cast<unsigned char>(c);
    // The backslash is doubled, so a field that truly holds the text "\x09" stays distinct from an
    // escaped tab. Bytes of 0x80 and above pass unchanged, since the input is already UTF-8.
    if (c == '\\') {
      out += "\\\\";
    } else if (b < 0x20 || b == 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// For example, the bytes 0x01 0xAB give "0x01AB", and no bytes give "0x".
std::string Hex(std::string_view bytes) {
  std::string out = "0x";
  for (char c : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(c));
    out += hex;
  }
  return out;
}

std::string Quoted(const std::string& bytes) {
  // Field bytes are converted from code page 1252 whatever mark the table's header holds.
  return "\"" + Escaped(Cp1252ToUtf8(bytes)) + "\"";
}

// The code page line of the header: the mark and what it names.
std::string CodePageLine(uint8_t mark) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", mark);
  // A mark that DecodeCodePageMark answers with code page 0 is reported as unknown.
  if (mark == 0) return std::string("sem marca (") + hex + ")";
  CodePageMark cp = DecodeCodePageMark(mark);
  if (cp.code_page == 0) return std::string("marca ") + hex + " desconhecida";
  return std::to_string(cp.code_page) + ", " + cp.name + " (marca " + hex + ")";
}

// Where the varlength bit of each V and Q field sits in _NullFlags: the bits are handed out
// in field order, a V or Q field's before its null bit.
std::vector<int> VarlengthBits(const TableSchema& schema) {
  // For example, a nullable C field, then a V field, then a nullable V field give {-1, 1, 2}. The
  // C field's null bit takes 0, and the last field's null bit takes 3.
  std::vector<int> bits(schema.fields.size(), -1);
  int next = 0;
  for (size_t i = 0; i < schema.fields.size(); ++i) {
    const FieldDef& f = schema.fields[i];
    if (f.type == 'V' || f.type == 'Q') bits[i] = next++;
    if ((f.flags & kFieldNullable) != 0) next++;
  }
  return bits;
}

class Shower {
 public:
  explicit Shower(TableReader& reader)
      : reader_(reader), varlength_(VarlengthBits(reader.schema())) {}

  std::string Shown(const std::string& record, size_t field) {
    const TableSchema& schema = reader_.schema();
    const FieldDef& f = schema.fields[field];
    std::string_view raw(record.data() + f.offset, f.length);
    // Type '0' is shown as raw hex before the reader is asked for a value.
    if (f.type == '0') return Hex(raw);
    std::optional<std::string> value = reader_.Value(record, f);
    if (!value) return ".NULL.";
    switch (f.type) {
      case 'V':
      case 'Q': {
        size_t length = raw.size();
        // With the varlength bit set, the field's last byte holds the used length, capped at width
        // minus one so the length byte never shows. A 10-byte field ending in 0x04 shows 4 bytes.
        // Without the bit, the whole width shows.
        if (varlength_[field] >= 0 && Bit(record, varlength_[field])) {
          length = std::min<size_t>(static_cast<unsigned char>(raw.back()), raw.size() - 1);
        }
        std::string bytes(raw.substr(0, length));
        return f.type == 'V' ? Quoted(bytes) : Hex(bytes);
      }
      case 'M':
      case 'G':
      case 'P':
      case 'W': {
        // Memo contents come from the memo file, not from the record. G and P items are reported
        // only by size.
        std::optional<std::string> item = reader_.MemoItem(record, f);
        if (!item) return "(sem o arquivo de memo)";
        if (item->empty()) return "\"\"";
        if (f.type == 'G') return "objeto OLE de " + std::to_string(item->size()) + " bytes";
        if (f.type == 'P') return "imagem de " + std::to_string(item->size()) + " bytes";
        return Quoted(*item);
      }
      default:
        return Quoted(*value);
    }
  }

 private:
  bool Bit(const std::string& record, int bit) const {
    const TableSchema& schema = reader_.schema();
    if (schema.null_flags_field < 0) return false;
    const FieldDef& nf = schema.fields[schema.null_flags_field];
    // With no _NullFlags field, or a bit past its bytes, the bit reads as clear, so the V or Q
    // field shows at full width.
    if (static_cast<uint32_t>(bit / 8) >= nf.length) return false;
    // Bit n lies in byte n/8 at position n%8 from the least significant end. For example, bit 10
    // is 0x04 of byte 1.
    return (static_cast<unsigned char>(record[nf.offset + bit / 8]) >> (bit % 8)) & 1;
  }

  TableReader& reader_;
  std::vector<int> varlength_;
};

}  // namespace

void ShowTable(const std::string& path, std::FILE* out) {
  TableReader reader(path);
  // The note goes to standard error, so `out` holds only the table.
  if (!reader.swap_note().empty()) std::fprintf(stderr, "Aviso: %s\n", reader.swap_note().c_str());
  const TableSchema& schema = reader.schema();
  size_t name_width = 0;
  // The widest field name sets the column width used for both the field list and the records.
  for (const FieldDef& f : schema.fields) name_width = std::max(name_width, f.name.size());

  std::fprintf(out, "%s\n", path.c_str());
  std::fprintf(out, "Página de código: %s\n", CodePageLine(schema.code_page).c_str());
  if (!reader.missing_memo().empty()) {
    std::fprintf(out,
                 reader.memo_not_found()
                     ? "Arquivo de memo %s não encontrado: os campos memo não podem ser "
                       "mostrados, e a importação recusa esta tabela até que ele seja "
                       "restaurado\n"
                     : "Arquivo de memo %s não pôde ser aberto (em uso por outro programa?): os "
                       "campos memo não podem ser mostrados\n",
                 reader.missing_memo().c_str());
  }
  std::fprintf(out, "Campos:\n");
  for (const FieldDef& f : schema.fields) {
    std::fprintf(out, "  %-*s %c %u", static_cast<int>(name_width), f.name.c_str(), f.type,
                 f.length);
    // For example, "N 10,2", with no ",0" shown for zero decimals.
    if (f.decimals > 0) std::fprintf(out, ",%u", f.decimals);
    if (f.is_system()) std::fprintf(out, " (do sistema)");
    std::fprintf(out, "\n");
  }
  std::fprintf(out, "Registros: %u\n", reader.record_count());
  Shower shower(reader);
  // Records are numbered from 1. Deleted ones, marked '*' in their first byte, are still shown.
  for (uint32_t recno = 1; recno <= reader.record_count(); recno++) {
    std::string record = reader.Record(recno);
    bool deleted = !record.empty() && record[0] == '*';
    std::fprintf(out, "#%u%s\n", recno, deleted ? " (apagado)" : "");
    for (size_t i = 0; i < schema.fields.size(); ++i) {
      // Quoted, so that the blanks a character field keeps can be seen.
      std::string shown = shower.Shown(record, i);
      std::fprintf(out, "  %-*s %s\n", static_cast<int>(name_width), schema.fields[i].name.c_str(),
                   shown.c_str());
    }
  }
}

}  // namespace importador
