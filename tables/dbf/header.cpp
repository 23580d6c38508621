#include "tables/dbf/header.h"

#include <cstring>

#include "kit/ascii.h"
#include "kit/coding.h"
#include "kit/error.h"

namespace importador {

namespace {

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

bool KnownType(char t) {
  return std::strchr("CNFDLMIYTBGPVQW0", t) != nullptr && t != '\0';
}

}  // namespace

const char* TableSchema::memo_kind() const {
  if (version == 0x83) return "dbt";
  if (version == 0xF5) return "fpt";
  if (is_vfp() && (flags & kTableHasMemo) != 0) return "fpt";
  return "";
}

int TableSchema::FindField(std::string_view name) const {
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string& f = fields[i].name;
    if (f.size() != name.size() || fields[i].is_system()) continue;
    bool same = EqualsIgnoringAsciiCase(f, name);
    if (same) return static_cast<int>(i);
  }
  return -1;
}

TableSchema ParseTableHeader(std::string_view head, uint64_t file_size, const std::string& path) {
  const auto* h = reinterpret_cast<const unsigned char*>(head.data());
  if (head.size() < 32 || file_size < 32)
    Invalid(path,
            "o arquivo é curto demais para ser uma tabela: tabela cortada; restaure-a de uma cópia "
            "de segurança");
  TableSchema s;
  s.version = h[0];
  if (const char* dialect = OtherDialect(s.version)) {
    Invalid(path, std::string(dialect) + "; o Importador grava tabelas FoxPro e dBASE III");
  }
  if (!KnownVersion(s.version))
    Invalid(path,
            "não é um arquivo de tabela: o primeiro byte não é o de nenhum tipo de tabela "
            "conhecido; confira o arquivo ou restaure a tabela de uma cópia de segurança");
  s.record_count = GetU32(h + 4);
  s.header_length = GetU16(h + 8);
  s.record_length = GetU16(h + 10);
  s.flags = h[28];
  s.code_page = h[29];
  if (s.header_length < 32 + 32 + 1)
    Invalid(path,
            "o cabeçalho diz ter menos bytes do que cabem nele: cabeçalho danificado; restaure a "
            "tabela de uma cópia de segurança");
  if (s.header_length > file_size || s.header_length > head.size())
    Invalid(path,
            "o cabeçalho diz ter mais bytes do que o arquivo tem: tabela cortada; restaure-a de "
            "uma cópia de segurança");
  if (s.record_length < 2)
    Invalid(path,
            "o cabeçalho dá aos registros menos de 2 bytes: cabeçalho danificado; restaure a "
            "tabela de uma cópia de segurança");

  uint32_t offset = 1;
  size_t pos = 32;
  int null_bits = 0;
  // Some writers of Visual FoxPro tables leave every field's position at 0, and readers add
  // up the widths instead; so does the engine then. One position 0 among real ones is damage.
  const bool positions_stored = s.is_vfp() && head.size() >= 48 && GetU32(h + 32 + 12) != 0;
  std::string unplaced;  // a field without position while others have one
  for (;;) {
    if (pos >= s.header_length)
      Invalid(path,
              "a lista de campos do cabeçalho não termina: cabeçalho danificado; restaure a tabela "
              "de uma cópia de segurança");
    if (h[pos] == 0x0D) break;
    if (pos + 32 > s.header_length)
      Invalid(path,
              "a lista de campos do cabeçalho não termina: cabeçalho danificado; restaure a tabela "
              "de uma cópia de segurança");
    const unsigned char* d = h + pos;
    FieldDef f;
    size_t n = 0;
    while (n < 11 && d[n] != 0) ++n;
    if (n == 0 || n > 10)
      Invalid(path,
              "um nome de campo do cabeçalho não é válido: cabeçalho danificado; restaure a tabela "
              "de uma cópia de segurança");
    f.name.assign(reinterpret_cast<const char*>(d), n);
    for (char c : f.name)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
        Invalid(path,
                "um nome de campo do cabeçalho não é válido: cabeçalho danificado; restaure a "
                "tabela de uma cópia de segurança");
    f.type = static_cast<char>(d[11]);
    if (!KnownType(f.type))
      Invalid(path, "o campo " + f.name +
                        " é de um tipo desconhecido: cabeçalho danificado; restaure a tabela de "
                        "uma cópia de segurança");
    f.length = d[16];
    f.decimals = d[17];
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
    if (s.is_vfp()) {
      f.flags = d[18];
      f.autoinc_next = GetU32(d + 19);
      f.autoinc_step = d[23];
      const uint32_t stored = GetU32(d + 12);
      if (!positions_stored) {
        if (stored != 0 && unplaced.empty()) unplaced = s.fields.front().name;
      } else if (stored == 0) {
        if (unplaced.empty()) unplaced = f.name;
      } else if (stored != offset) {
        Invalid(path, "o campo " + f.name +
                          " não está na posição do registro que as larguras dos campos anteriores "
                          "dão: cabeçalho danificado; restaure a tabela de uma cópia de segurança");
      }
    }
    if ((f.type == 'N' || f.type == 'F') && f.decimals >= f.length && f.decimals > 0)
      Invalid(path, "o campo " + f.name +
                        " tem uma largura impossível para o seu tipo: cabeçalho danificado; "
                        "restaure a tabela de uma cópia de segurança");
    if ((f.type == 'D' && f.length != 8) || (f.type == 'L' && f.length != 1) ||
        (f.type == 'I' && f.length != 4) || (f.type == 'M' && f.length != 10 && f.length != 4) ||
        (s.is_vfp() && (f.type == 'Y' || f.type == 'T' || f.type == 'B') && f.length != 8))
      Invalid(path, "o campo " + f.name +
                        " tem uma largura impossível para o seu tipo: cabeçalho danificado; "
                        "restaure a tabela de uma cópia de segurança");
    f.offset = offset;
    offset += f.length;
    if (offset > 65535)
      Invalid(path,
              "os campos somam mais de 65535 bytes por registro: cabeçalho danificado; restaure a "
              "tabela de uma cópia de segurança");
    if (f.type == '0') s.null_flags_field = static_cast<int>(s.fields.size());
    s.fields.push_back(std::move(f));
    pos += 32;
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
  if (offset != s.record_length)
    Invalid(path,
            "o tamanho do registro no cabeçalho não é a soma das larguras dos campos: cabeçalho "
            "danificado; restaure a tabela de uma cópia de segurança");
  if (s.is_vfp()) {
    // Null bits: each variable-length field takes one bit, then each nullable field another.
    for (FieldDef& f : s.fields) {
      if (f.type == 'V' || f.type == 'Q') f.varlength_bit = null_bits++;
      if ((f.flags & kFieldNullable) != 0) f.null_bit = null_bits++;
    }
    if (null_bits > 0 && s.null_flags_field < 0)
      Invalid(path,
              "há campos que aceitam NULL ou de tamanho variável, mas falta o campo _NullFlags que "
              "os marca: cabeçalho danificado; restaure a tabela de uma cópia de segurança");
    if (s.null_flags_field >= 0 &&
        s.fields[s.null_flags_field].length * 8 < static_cast<uint32_t>(null_bits))
      Invalid(path,
              "o campo _NullFlags é curto demais para os campos que marca: cabeçalho danificado; "
              "restaure a tabela de uma cópia de segurança");
  }
  uint64_t data = file_size - s.header_length;
  if (static_cast<uint64_t>(s.record_count) * s.record_length > data)
    Invalid(path,
            "o arquivo tem menos registros do que o cabeçalho conta: tabela cortada; restaure-a de "
            "uma cópia de segurança");
  // A wrong header length shifts every record, and the counts may still add up; the first
  // record's deletion flag shows it.
  if (s.record_count > 0 && head.size() > s.header_length) {
    char flag = head[s.header_length];
    if (flag != ' ' && flag != '*')
      Invalid(path,
              "os registros não começam onde o cabeçalho diz: cabeçalho danificado; restaure a "
              "tabela de uma cópia de segurança");
  }
  return s;
}

}  // namespace importador
