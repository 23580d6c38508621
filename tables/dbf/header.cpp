/*
 * Reads and updates the fixed 32-byte header of a .dbf table and the field descriptors that follow
 * it. ParseTableHeader checks the version byte, the lengths and each descriptor in turn, adds up
 * the widths to place each field in the record, then gives Visual FoxPro fields their null bits
 * and checks the record count against the file size. Every refusal throws TableError with a
 * Portuguese reason for the operator. The setters and getters read or patch single values in a
 * header buffer in place, at the same byte positions, and need that buffer to reach them.
 */
#include "tables/dbf/header.h"

#include <cstring>

#include "kit/ascii.h"
#include "kit/coding.h"
#include "kit/error.h"

namespace importador {

namespace {

// Byte positions of the header (the first 32 bytes of the file).
constexpr size_t kVersionAt = 0;
// Three bytes: the year in the form SetLastUpdate keeps, then month and day.
constexpr size_t kLastUpdateAt = 1;  // YY, MM, DD
constexpr size_t kNumberOfRecordsAt = 4;
constexpr size_t kHeaderLengthAt = 8;
constexpr size_t kRecordLengthAt = 10;
constexpr size_t kTableFlagsAt = 28;
constexpr size_t kCodePageMarkAt = 29;
constexpr size_t kTableHeaderSize = 32;

// The field descriptors follow, 32 bytes each, up to the terminator byte.
constexpr size_t kDescriptorsAt = kTableHeaderSize;
constexpr size_t kDescriptorSize = 32;
// A 0x0D byte where a descriptor would start ends the descriptor list.
constexpr unsigned char kDescriptorsEnd = 0x0D;
// Byte positions within a descriptor.
constexpr size_t kFieldNameSize = 11;  // up to 10 characters, NUL-padded
constexpr size_t kFieldTypeAt = 11;
constexpr size_t kDisplacementAt = 12;  // Visual FoxPro: the field's position in the record
constexpr size_t kFieldLengthAt = 16;
constexpr size_t kDecimalCountAt = 17;
constexpr size_t kFieldFlagsAt = 18;
constexpr size_t kAutoincrementNextAt = 19;
constexpr size_t kAutoincrementStepAt = 23;

// Descriptors count from 0 as stored, system fields included: field 2 starts at 32 + 2 * 32 = 96.
size_t DescriptorAt(size_t field) {
  return kDescriptorsAt + kDescriptorSize * field;
}

// Every header refusal goes through here, so all messages share the prefix and the path.
[[noreturn]] void Invalid(const std::string& path, const std::string& reason) {
  throw TableError("Unable to open table: " + path + " (" + reason + ")");
}

bool KnownVersion(uint8_t v) {
  return v == 0x03 || v == 0x83 || v == 0xF5 || v == 0x30 || v == 0x31 || v == 0x32;
}

// Tables of the other dialects: valid tables, but with descriptors or memo files of forms the
// engine does not write. Named, so that the operator knows what the file is.
const char* OtherDialect(uint8_t v) {
  switch (v) {
    case 0x02:
      return "tabela FoxBASE";
    case 0xFB:
      return "tabela FoxBASE com memo";
    case 0x8B:
      return "tabela dBASE IV com memo";
    case 0x04:
      return "tabela dBASE 7";
    case 0x8C:
      return "tabela dBASE 7 com memo";
    default:
      return nullptr;
  }
}

// strchr also finds the string's terminating NUL, so a type byte of 0 would match without the
// explicit test.
bool KnownType(char t) {
  return std::strchr("CNFDLMIYTBGPVQW0", t) != nullptr && t != '\0';
}

}  // namespace

// The extension of the memo file the table needs, or an empty string when it has none; for tables
// where is_vfp() holds, only the header's memo flag decides.
const char* TableSchema::memo_kind() const {
  if (version == 0x83) return "dbt";
  if (version == 0xF5) return "fpt";
  if (is_vfp() && (flags & kTableHasMemo) != 0) return "fpt";
  return "";
}

// Comparing sizes first skips the case-insensitive comparison for most fields; system fields are
// never found, and the first match wins.
int TableSchema::FindField(std::string_view name) const {
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string& f = fields[i].name;
    if (f.size() != name.size() || fields[i].is_system()) continue;
    bool same = EqualsIgnoringAsciiCase(f, name);
    if (same) return static_cast<int>(i);
  }
  return -1;
}

// Keeps the year form the header already holds: a stored year byte of 100 or more counts from 1900
// and gets year - 1900 (2024 gives 124); otherwise the year goes in modulo 100 (2024 gives 24).
void SetLastUpdate(int year, int month, int day, std::string* header) {
  char* d = header->data() + kLastUpdateAt;
  unsigned char yy = static_cast<unsigned char>(d[0]);
  d[0] = static_cast<char>(yy >= 100 ? year - 1900 : year % 100);
  d[1] = static_cast<char>(month);
  d[2] = static_cast<char>(day);
}

void SetNumberOfRecords(uint32_t count, std::string* header) {
  PutU32(header->data() + kNumberOfRecordsAt, count);
}

// Bytes 19 to 22 of that descriptor.
uint32_t AutoincrementNext(std::string_view header, size_t field) {
  return GetU32(header.data() + DescriptorAt(field) + kAutoincrementNextAt);
}

void SetAutoincrementNext(size_t field, uint32_t next, std::string* header) {
  PutU32(header->data() + DescriptorAt(field) + kAutoincrementNextAt, next);
}

uint32_t NumberOfRecords(std::string_view head) {
  return GetU32(head.data() + kNumberOfRecordsAt);
}

// `head` is the start of the file and must hold the whole header (header_length bytes);
// `file_size` is the size of the whole file. The check of the first record's flag runs only when
// head reaches past the header.
TableSchema ParseTableHeader(std::string_view head, uint64_t file_size, const std::string& path) {
  const auto* h = reinterpret_cast<const unsigned char*>(head.data());
  if (head.size() < kTableHeaderSize || file_size < kTableHeaderSize)
    Invalid(path,
            "o arquivo é curto demais para ser uma tabela: tabela cortada; restaure-a de uma cópia "
            "de segurança");
  TableSchema s;
  s.version = h[kVersionAt];
  // Known dialects are refused by name before the generic refusal of unknown versions.
  if (const char* dialect = OtherDialect(s.version)) {
    Invalid(path, std::string(dialect) + "; o Importador grava tabelas FoxPro e dBASE III");
  }
  if (!KnownVersion(s.version))
    Invalid(path,
            "não é um arquivo de tabela: o primeiro byte não é o de nenhum tipo de tabela "
            "conhecido; confira o arquivo ou restaure a tabela de uma cópia de segurança");
  s.record_count = GetU32(h + kNumberOfRecordsAt);
  s.header_length = GetU16(h + kHeaderLengthAt);
  s.record_length = GetU16(h + kRecordLengthAt);
  s.flags = h[kTableFlagsAt];
  s.code_page = h[kCodePageMarkAt];
  // At least one descriptor and the terminator: 32 + 32 + 1 = 65 bytes.
  if (s.header_length < kDescriptorsAt + kDescriptorSize + 1)
    Invalid(path,
            "o cabeçalho diz ter menos bytes do que cabem nele: cabeçalho danificado; restaure a "
            "tabela de uma cópia de segurança");
  // Together with the pos checks in the loop, this keeps every descriptor read inside head.
  if (s.header_length > file_size || s.header_length > head.size())
    Invalid(path,
            "o cabeçalho diz ter mais bytes do que o arquivo tem: tabela cortada; restaure-a de "
            "uma cópia de segurança");
  // A record holds the deletion flag plus at least one byte of field data.
  if (s.record_length < 2)
    Invalid(path,
            "o cabeçalho dá aos registros menos de 2 bytes: cabeçalho danificado; restaure a "
            "tabela de uma cópia de segurança");

  // Record byte 0 is the deletion flag, so the first field starts at 1.
  uint32_t offset = 1;
  size_t pos = kDescriptorsAt;
  int null_bits = 0;
  // Some writers of Visual FoxPro tables leave every field's position at 0, and readers add
  // up the widths instead; so does the engine then. One position 0 among real ones is damage.
  const bool positions_stored = s.is_vfp() &&
                                head.size() >= DescriptorAt(0) + kDisplacementAt + 4 &&
                                GetU32(h + DescriptorAt(0) + kDisplacementAt) != 0;
  std::string unplaced;  // a field without position while others have one
  for (;;) {
    // Tested before h[pos] is read, so a list that runs into the end of the header is refused, not
    // read past.
    if (pos >= s.header_length)
      Invalid(path,
              "a lista de campos do cabeçalho não termina: cabeçalho danificado; restaure a tabela "
              "de uma cópia de segurança");
    if (h[pos] == kDescriptorsEnd) break;
    // A descriptor that starts inside the header must also end inside it.
    if (pos + kDescriptorSize > s.header_length)
      Invalid(path,
              "a lista de campos do cabeçalho não termina: cabeçalho danificado; restaure a tabela "
              "de uma cópia de segurança");
    const unsigned char* d = h + pos;
    FieldDef f;
    size_t n = 0;
    while (n < kFieldNameSize && d[n] != 0) ++n;
    // n == 11 means no NUL in all 11 name bytes, so the name has no terminator; n == 0 means the
    // first byte is NUL.
    if (n == 0 || n > kFieldNameSize - 1)
      Invalid(path,
              "um nome de campo do cabeçalho não é válido: cabeçalho danificado; restaure a tabela "
              "de uma cópia de segurança");
    f.name.assign(reinterpret_cast<const char*>(d), n);
    // Only printable ASCII, 0x20 to 0x7E, is accepted in a name.
    for (char c : f.name)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
        Invalid(path,
                "um nome de campo do cabeçalho não é válido: cabeçalho danificado; restaure a "
                "tabela de uma cópia de segurança");
    f.type = static_cast<char>(d[kFieldTypeAt]);
    if (!KnownType(f.type))
      Invalid(path, "o campo " + f.name +
                        " é de um tipo desconhecido: cabeçalho danificado; restaure a tabela de "
                        "uma cópia de segurança");
    f.length = d[kFieldLengthAt];
    f.decimals = d[kDecimalCountAt];
    if (f.type == 'C' && !s.is_vfp()) {
      // Clipper-era writers keep the high byte of long character widths in the decimals.
      f.length |= static_cast<uint32_t>(f.decimals) << 8;
      f.decimals = 0;
    }
    if (f.length == 0)
      Invalid(
          path,
          "o campo " + f.name +
              " tem largura 0: cabeçalho danificado; restaure a tabela de uma cópia de segurança");
    // Only Visual FoxPro descriptors carry flags, autoincrement values and stored positions; for
    // other dialects these keep their defaults.
    if (s.is_vfp()) {
      f.flags = d[kFieldFlagsAt];
      f.autoinc_next = GetU32(d + kAutoincrementNextAt);
      f.autoinc_step = d[kAutoincrementStepAt];
      const uint32_t stored = GetU32(d + kDisplacementAt);
      if (!positions_stored) {
        // The first field's position is 0 here, so any later field with a real position makes the
        // first field the one without position.
        if (stored != 0 && unplaced.empty()) unplaced = s.fields.front().name;
      } else if (stored == 0) {
        // Only the first zero among real positions is remembered; it is reported after the loop.
        if (unplaced.empty()) unplaced = f.name;
      } else if (stored != offset) {
        // A real position must equal 1 plus the widths before it: after fields of widths 10 and 8,
        // the third must say 19.
        Invalid(path, "o campo " + f.name +
                          " não está na posição do registro que as larguras dos campos anteriores "
                          "dão: cabeçalho danificado; restaure a tabela de uma cópia de segurança");
      }
    }
    // The decimals must leave room in the width: N 5 with 5 decimals is refused, N 5 with 4
    // passes.
    if ((f.type == 'N' || f.type == 'F') && f.decimals >= f.length && f.decimals > 0)
      Invalid(path, "o campo " + f.name +
                        " tem uma largura impossível para o seu tipo: cabeçalho danificado; "
                        "restaure a tabela de uma cópia de segurança");
    // Fixed widths: D 8, L 1, I 4, M 10 or 4, and in Visual FoxPro tables Y, T and B 8.
    if ((f.type == 'D' && f.length != 8) || (f.type == 'L' && f.length != 1) ||
        (f.type == 'I' && f.length != 4) || (f.type == 'M' && f.length != 10 && f.length != 4) ||
        (s.is_vfp() && (f.type == 'Y' || f.type == 'T' || f.type == 'B') && f.length != 8))
      Invalid(path, "o campo " + f.name +
                        " tem uma largura impossível para o seu tipo: cabeçalho danificado; "
                        "restaure a tabela de uma cópia de segurança");
    f.offset = offset;
    offset += f.length;
    // Checked after every field, so the total stays within what the 16-bit record length of the
    // header can hold.
    if (offset > 65535)
      Invalid(path,
              "os campos somam mais de 65535 bytes por registro: cabeçalho danificado; restaure a "
              "tabela de uma cópia de segurança");
    // With several '0' fields, the last one is kept.
    if (f.type == '0') s.null_flags_field = static_cast<int>(s.fields.size());
    s.fields.push_back(std::move(f));
    pos += kDescriptorSize;
  }
  if (s.fields.empty())
    Invalid(path,
            "a tabela não tem campos: cabeçalho danificado; restaure a tabela de uma cópia de "
            "segurança");
  if (!unplaced.empty()) {
    Invalid(path, "o campo " + unplaced +
                      " está sem posição no registro e os outros campos a têm: cabeçalho "
                      "danificado; restaure a tabela de uma cópia de segurança");
  }
  // Example: widths 10 and 8 give offset 19, so the header must say 19.
  if (offset != s.record_length)
    Invalid(path,
            "o tamanho do registro no cabeçalho não é a soma das larguras dos campos: cabeçalho "
            "danificado; restaure a tabela de uma cópia de segurança");
  if (s.is_vfp()) {
    // Null bits: each variable-length field takes one bit, then each nullable field another.
    for (FieldDef& f : s.fields) {
      // A nullable V or Q field takes two bits, its length bit first: a V field, a nullable N
      // field and a nullable Q field take bits 0, 1, then 2 and 3.
      if (f.type == 'V' || f.type == 'Q') f.varlength_bit = null_bits++;
      if ((f.flags & kFieldNullable) != 0) f.null_bit = null_bits++;
    }
    if (null_bits > 0 && s.null_flags_field < 0)
      Invalid(path,
              "há campos que aceitam NULL ou de tamanho variável, mas falta o campo _NullFlags que "
              "os marca: cabeçalho danificado; restaure a tabela de uma cópia de segurança");
    // Each byte of the field holds 8 bits: 9 bits need at least 2 bytes.
    if (s.null_flags_field >= 0 &&
        s.fields[s.null_flags_field].length * 8 < static_cast<uint32_t>(null_bits))
      Invalid(path,
              "o campo _NullFlags é curto demais para os campos que marca: cabeçalho danificado; "
              "restaure a tabela de uma cópia de segurança");
  }
  // Cannot go below zero: header_length was checked against file_size above.
  uint64_t data = file_size - s.header_length;
  // The product is taken in 64 bits, so a large count times a large width does not wrap.
  if (static_cast<uint64_t>(s.record_count) * s.record_length > data)
    Invalid(path,
            "o arquivo tem menos registros do que o cabeçalho conta: tabela cortada; restaure-a de "
            "uma cópia de segurança");
  // A wrong header length shifts every record, and the counts may still add up; the first
  // record's deletion flag shows it.
  if (s.record_count > 0 && head.size() > s.header_length) {
    // A live record starts with a blank and a deleted one with '*'; any other byte means the
    // records do not start at header_length.
    char flag = head[s.header_length];
    if (flag != ' ' && flag != '*')
      Invalid(path,
              "os registros não começam onde o cabeçalho diz: cabeçalho danificado; restaure a "
              "tabela de uma cópia de segurança");
  }
  return s;
}

}  // namespace importador
