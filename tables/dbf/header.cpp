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
  if (head.size() < 32 || file_size < 32) Invalid(path, "o arquivo é curto demais para uma tabela");
  TableSchema s;
  s.version = h[0];
  if (!KnownVersion(s.version)) Invalid(path, "não é um arquivo de tabela: versão desconhecida");
  s.record_count = GetU32(h + 4);
  s.header_length = GetU16(h + 8);
  s.record_length = GetU16(h + 10);
  s.flags = h[28];
  s.code_page = h[29];
  if (s.header_length < 32 + 32 + 1) Invalid(path, "tamanho do cabeçalho pequeno demais");
  if (s.header_length > file_size || s.header_length > head.size())
    Invalid(path, "cabeçalho maior que o arquivo");
  if (s.record_length < 2) Invalid(path, "tamanho do registro pequeno demais");

  uint32_t offset = 1;
  size_t pos = 32;
  int null_bits = 0;
  for (;;) {
    if (pos >= s.header_length) Invalid(path, "lista de campos sem fim");
    if (h[pos] == 0x0D) break;
    if (pos + 32 > s.header_length) Invalid(path, "lista de campos sem fim");
    const unsigned char* d = h + pos;
    FieldDef f;
    size_t n = 0;
    while (n < 11 && d[n] != 0) ++n;
    if (n == 0 || n > 10) Invalid(path, "nome de campo inválido");
    f.name.assign(reinterpret_cast<const char*>(d), n);
    for (char c : f.name)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
        Invalid(path, "nome de campo inválido");
    f.type = static_cast<char>(d[11]);
    if (!KnownType(f.type)) Invalid(path, "tipo desconhecido do campo " + f.name);
    f.length = d[16];
    f.decimals = d[17];
    if (f.type == 'C' && !s.is_vfp()) {
      // Clipper-era writers keep the high byte of long character widths in the decimals.
      f.length |= static_cast<uint32_t>(f.decimals) << 8;
      f.decimals = 0;
    }
    if (f.length == 0) Invalid(path, "o campo " + f.name + " não tem tamanho");
    if (s.is_vfp()) {
      f.flags = d[18];
      f.autoinc_next = GetU32(d + 19);
      f.autoinc_step = d[23];
      if (GetU32(d + 12) != offset) Invalid(path, "o campo " + f.name + " está fora do lugar");
    }
    if ((f.type == 'N' || f.type == 'F') && f.decimals >= f.length && f.decimals > 0)
      Invalid(path, "tamanho inválido do campo " + f.name);
    if ((f.type == 'D' && f.length != 8) || (f.type == 'L' && f.length != 1) ||
        (f.type == 'I' && f.length != 4) || (f.type == 'M' && f.length != 10 && f.length != 4) ||
        (s.is_vfp() && (f.type == 'Y' || f.type == 'T' || f.type == 'B') && f.length != 8))
      Invalid(path, "tamanho inválido do campo " + f.name);
    f.offset = offset;
    offset += f.length;
    if (offset > 65535) Invalid(path, "registro longo demais");
    if (f.type == '0') s.null_flags_field = static_cast<int>(s.fields.size());
    s.fields.push_back(std::move(f));
    pos += 32;
  }
  if (s.fields.empty()) Invalid(path, "nenhum campo");
  if (offset != s.record_length) Invalid(path, "o tamanho do registro não confere com os campos");
  if (s.is_vfp()) {
    // Null bits: each variable-length field takes one bit, then each nullable field another.
    for (FieldDef& f : s.fields) {
      if (f.type == 'V' || f.type == 'Q') ++null_bits;
      if ((f.flags & kFieldNullable) != 0) f.null_bit = null_bits++;
    }
    if (null_bits > 0 && s.null_flags_field < 0) Invalid(path, "falta o campo _NullFlags");
    if (s.null_flags_field >= 0 &&
        s.fields[s.null_flags_field].length * 8 < static_cast<uint32_t>(null_bits))
      Invalid(path, "campo _NullFlags curto demais");
  }
  uint64_t data = file_size - s.header_length;
  if (static_cast<uint64_t>(s.record_count) * s.record_length > data)
    Invalid(path, "o arquivo tem menos registros do que o cabeçalho diz; a tabela está danificada");
  // A wrong header length shifts every record, and the counts may still add up; the first
  // record's deletion flag shows it.
  if (s.record_count > 0 && head.size() > s.header_length) {
    char flag = head[s.header_length];
    if (flag != ' ' && flag != '*') Invalid(path, "os registros não começam onde o cabeçalho diz");
  }
  return s;
}

}  // namespace importador
