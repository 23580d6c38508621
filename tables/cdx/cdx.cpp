/*
 * Loads a compound index file into an Index and serves its tags. Load checks the file's size and
 * header, then walks the tag-list tree to get each tag's name and header offset. It sorts those
 * offsets and calls LoadTag on each one, which parses the tag header, compiles the key and FOR
 * expressions against the schema, resolves the key type and checks the root page. LoadTag pushes
 * onto tags_, defs_ and roots_ together, so one position means one tag in all three. Every refusal
 * throws TableError naming the table and, where there is one, the tag.
 */
#include "tables/cdx/cdx.h"

#include <algorithm>
#include <cstdio>

#include "kit/error.h"
#include "tables/cdx/build.h"
#include "tables/cdx/format.h"
#include "tables/cdx/keys.h"
#include "tables/cdx/reader.h"
#include "tables/expr/expr.h"

namespace importador {

namespace {

using cdx::HeaderBytes;
using cdx::TagDef;

// Prints the bits as two hex digits and adds a note for each known meaning that is set, e.g. 0x12
// gives "0x12 (índice temporário ou parcial) (índice de vetor de bits)"; the buffer holds the
// widest text, "0xFF" plus NUL.
std::string OptionBits(uint8_t bits) {
  char buf[8];
  std::snprintf(buf, sizeof(buf), "0x%02X", bits);
  std::string text = buf;
  if (bits & cdx::kOptPartial) text += " (índice temporário ou parcial)";
  if (bits & cdx::kOptCustom) text += " (índice personalizado ou candidato)";
  if (bits & cdx::kOptBitVector) text += " (índice de vetor de bits)";
  return text;
}

// Drops trailing blanks and NULs, so a tag name stored padded to the key length comes back bare; a
// key of only padding gives "".
std::string TrimPads(const uint8_t* key, size_t n) {
  while (n > 0 && (key[n - 1] == ' ' || key[n - 1] == 0)) n--;
  return std::string(reinterpret_cast<const char*>(key), n);
}

class Index : public CdxIndex {
 public:
  Index(File& file, std::string table_name) : reader_(file), table_name_(std::move(table_name)) {}

  void Load(const TableSchema& schema);

  const std::vector<CdxTag>& tags() const override { return tags_; }

  // Walk yields entries in the tree's stored order; a descending tag is reversed here so its
  // highest key comes first.
  std::vector<uint32_t> TagOrder(size_t tag) override {
    std::vector<uint32_t> order;
    Walk(tag, [&](const uint8_t*, uint32_t recno) { order.push_back(recno); });
    if (tags_[tag].descending) std::reverse(order.begin(), order.end());
    return order;
  }

  // Keys are copied whole, padding included, and reversed like TagOrder, so keys[i] belongs to the
  // record at TagOrder(tag)[i].
  std::vector<std::string> TagKeys(size_t tag) override {
    std::vector<std::string> keys;
    size_t n = tags_[tag].key_length;
    Walk(tag, [&](const uint8_t* key, uint32_t) {
      keys.emplace_back(reinterpret_cast<const char*>(key), n);
    });
    if (tags_[tag].descending) std::reverse(keys.begin(), keys.end());
    return keys;
  }

  // The builder gets the file header and every tag's header bytes as read, in header-offset order,
  // so the rewrite keeps them.
  std::unique_ptr<CdxBuilder> NewBuilder() const override {
    return cdx::NewCdxBuilder(file_header_, defs_, table_name_);
  }
  std::unique_ptr<CdxKeyCheck> NewKeyCheck() const override { return cdx::NewCdxKeyCheck(defs_); }

 private:
  [[noreturn]] void FailFile(const std::string& why) const {
    throw TableError(table_name_ + ": arquivo de índice: " + why);
  }
  [[noreturn]] void FailTag(const std::string& tag, const std::string& why) const {
    throw TableError(table_name_ + ": etiqueta " + tag + " do índice: " + why);
  }

  // tags_.at rejects a bad tag number before roots_[tag] is read; the unchecked roots_ lookup is
  // valid because LoadTag grows both vectors together.
  void Walk(size_t tag, const std::function<void(const uint8_t*, uint32_t)>& visit) {
    const CdxTag& t = tags_.at(tag);
    std::string why = reader_.Walk(roots_[tag], t.key_length, cdx::PadFor(t.key_type), visit);
    if (!why.empty())
      FailTag(t.name, why + "; índice danificado: recrie o índice no programa que o criou");
  }

  void LoadTag(const std::string& name, uint32_t header_offset, const TableSchema& schema);
  std::shared_ptr<const Expression> Compile(const std::string& name, const char* what,
                                            const std::string& text, const TableSchema& schema);

  cdx::PageReader reader_;
  std::string table_name_;
  // The file header's 1024 raw bytes, kept for NewBuilder.
  HeaderBytes file_header_{};
  // tags_, defs_ and roots_ each hold one entry per tag, in header-offset order, at the same
  // position.
  std::vector<CdxTag> tags_;
  std::vector<TagDef> defs_;
  std::vector<uint32_t> roots_;
};

void Index::Load(const TableSchema& schema) {
  uint64_t size = reader_.file_size();
  // A file must hold at least the header and a whole number of 512-byte pages: 1536 bytes passes,
  // 1500 fails.
  if (size < cdx::kHeaderSize || size % cdx::kPageSize != 0) {
    FailFile("tem " + std::to_string(size) +
             " bytes, o que não é o tamanho de um índice: arquivo cortado ou danificado; recrie o "
             "índice no programa que o criou");
  }
  std::string why = reader_.Read(0, file_header_.data(), cdx::kHeaderSize);
  if (!why.empty()) FailFile(why + "; índice danificado: recrie o índice no programa que o criou");
  cdx::IndexHeader header;
  why = cdx::ParseIndexHeader(file_header_.data(), &header);
  if (!why.empty())
    FailFile("cabeçalho: " + why + "; índice danificado: recrie o índice no programa que o criou");
  // Only the bits outside kKnownOptions are reported, so a file header with the partial bit 0x02
  // is refused.
  if (header.options & ~cdx::kKnownOptions) {
    FailFile("tem as opções " + OptionBits(header.options & ~cdx::kKnownOptions) +
             ", que o Importador não sabe refazer; recrie o índice no programa que o criou");
  }

  std::vector<std::pair<uint32_t, std::string>> entries;
  // The file header's own tree is the tag list: each key is a blank-padded tag name, and each
  // record number is the offset of that tag's header.
  why = reader_.Walk(header.root, header.key_length, ' ', [&](const uint8_t* key, uint32_t recno) {
    entries.emplace_back(recno, TrimPads(key, header.key_length));
  });
  if (!why.empty())
    FailFile("lista de etiquetas: " + why +
             "; índice danificado: recrie o índice no programa que o criou");
  // Header order is creation order, which a rewrite keeps.
  std::sort(entries.begin(), entries.end());
  // A throw from any tag leaves the half-built Index to be destroyed by the unique_ptr in
  // CdxIndex::Load.
  for (const auto& [offset, name] : entries) LoadTag(name, offset, schema);
}

void Index::LoadTag(const std::string& name, uint32_t header_offset, const TableSchema& schema) {
  TagDef def;
  def.name = name;
  std::string why = reader_.Read(header_offset, def.header.data(), cdx::kHeaderSize);
  if (!why.empty())
    FailTag(name,
            "cabeçalho: " + why + "; índice danificado: recrie o índice no programa que o criou");
  cdx::IndexHeader header;
  why = cdx::ParseIndexHeader(def.header.data(), &header);
  if (!why.empty())
    FailTag(name, why + "; índice danificado: recrie o índice no programa que o criou");
  // Only a Visual FoxPro table has fields that accept NULL, and so keys with their marker.
  uint8_t known = cdx::kKnownOptions | cdx::kOptCandidate;
  if (schema.is_vfp()) known |= cdx::kOptNullMarker;
  if (header.options & ~known) {
    FailTag(name, "tem as opções " + OptionBits(header.options & ~known) +
                      ", que o Importador não sabe refazer; recrie a etiqueta sem elas no programa "
                      "que a criou, ou apague-a");
  }
  // An empty collation field counts as machine order.
  if (!header.collation.empty() && header.collation != "MACHINE") {
    FailTag(name, "está na ordenação " + header.collation +
                      ", e o Importador só refaz a ordem de máquina (MACHINE); recrie a etiqueta "
                      "com SET COLLATE TO \"MACHINE\" no programa que a criou");
  }
  // The order field is a u16: 0 is ascending, 1 is descending, and anything else means a corrupt
  // header.
  if (header.order > 1) {
    FailTag(name, "tem a ordem " + std::to_string(header.order) +
                      ", que não é crescente (0) nem decrescente (1): índice danificado; recrie o "
                      "índice no programa que o criou");
  }
  if (header.key_expr.empty())
    FailTag(
        name,
        "não tem expressão de chave: índice danificado; recrie o índice no programa que o criou");

  def.key = Compile(name, "a expressão da chave", header.key_expr, schema);
  if (!header.for_expr.empty()) {
    def.condition = Compile(name, "a condição FOR", header.for_expr, schema);
    // A FOR condition must evaluate to logical, since it decides whether a record gets a key.
    if (def.condition->type() != ExprType::kLogical) {
      FailTag(name, "a condição FOR \"" + header.for_expr +
                        "\" não é verdadeira nem falsa: índice danificado; recrie o índice no "
                        "programa que o criou");
    }
  }
  // Outside a Visual FoxPro table this bit has already been refused above, so null_marker can only
  // be true in one.
  def.null_marker = (header.options & known & cdx::kOptNullMarker) != 0;
  // Sets key_type and integer_form from the compiled key, the stored length and the marker; any
  // reason it returns is passed on as the tag's error unchanged.
  why = cdx::ResolveKeyType(*def.key, header.key_expr, header.key_length, def.null_marker, schema,
                            &def.key_type, &def.integer_form);
  if (!why.empty()) FailTag(name, why);
  def.key_length = header.key_length;
  def.unique = (header.options & cdx::kOptUnique) != 0;
  def.candidate = (header.options & cdx::kOptCandidate) != 0;
  if (def.null_marker) def.null_bits = cdx::NullBitsRead(header.key_expr, schema);

  // The whole 512-byte root page is read, but only its node header is checked here.
  uint8_t root[cdx::kPageSize];
  why = reader_.Read(header.root, root, sizeof(root));
  if (!why.empty())
    FailTag(name, "raiz: " + why + "; índice danificado: recrie o índice no programa que o criou");
  if (!(cdx::ReadNodeHeader(root).attributes & cdx::kAttrRoot)) {
    FailTag(name,
            "a raiz da árvore não está marcada como raiz; índice danificado: recrie o índice no "
            "programa que o criou");
  }

  CdxTag tag;
  tag.name = name;
  tag.key_expr = header.key_expr;
  tag.for_expr = header.for_expr;
  tag.unique = def.unique;
  tag.candidate = def.candidate;
  tag.null_marker = def.null_marker;
  // Only order 1 reaches here as descending; order 0 is ascending.
  tag.descending = header.order == 1;
  tag.key_type = def.key_type;
  tag.key_length = header.key_length;
  tag.header_offset = header_offset;
  tags_.push_back(tag);
  defs_.push_back(std::move(def));
  roots_.push_back(header.root);
}

// Turns an ExprError into a TableError that names the tag and the failing expression; FailTag
// never returns, so the catch path needs no return.
std::shared_ptr<const Expression> Index::Compile(const std::string& name, const char* what,
                                                 const std::string& text,
                                                 const TableSchema& schema) {
  try {
    return Expression::Compile(text, schema.fields);
  } catch (const ExprError& e) {
    FailTag(name, std::string(what) + " \"" + text +
                      "\" usa o que o Importador não sabe calcular (" + e.what() +
                      "); recrie a etiqueta com outra expressão no programa que a criou, ou "
                      "apague-a");
  }
}

}  // namespace

// The base-class message reads `repeat` before repeat_ moves from it; this order is safe because
// base classes are constructed before members.
DuplicateKeyError::DuplicateKeyError(const std::string& table_name, RepeatedKey repeat)
    : TableError(table_name + ": etiqueta " + repeat.tag +
                 " do índice: chave primária ou candidata, que não admite chaves repetidas; a "
                 "chave \"" +
                 repeat.key + "\" se repete nos registros " + std::to_string(repeat.first_record) +
                 " e " + std::to_string(repeat.second_record)),
      repeat_(std::move(repeat)) {}

std::unique_ptr<CdxIndex> CdxIndex::Load(File& cdx, const TableSchema& schema,
                                         const std::string& table_name) {
  auto index = std::make_unique<Index>(cdx, table_name);
  index->Load(schema);
  return index;
}

}  // namespace importador
