/*
 * Holds the table of button kinds and the kind button's rules that do not depend on a window
 * system. SetKindPersonalizado finds a kind's row by using the kind as an index, loads its glyph
 * through the loader the properties were given, and ends with one call to the window's changed
 * callback. Setting a caption or hint by hand turns the kind back to eCustom. PlaceGlyphAndCaption
 * turns sizes, layout, spacing and margin into coordinates, and the two caption helpers read the
 * "&" marks, the second one character by character through NextCodePoint.
 */
#include "wingui/ebotoes2.h"

#include "kit/utf8.h"

namespace importador {

namespace {

// kAny only fills the layout column of rows whose has_layout is false, which SetKindPersonalizado
// never reads.
constexpr TButtonLayout kLeft = TButtonLayout::blGlyphLeft;
constexpr TButtonLayout kAny = TButtonLayout::blGlyphLeft;  // with has_layout false

// The one table of kinds. Columns: kind, name, glyph, caption, hint, spacing?, spacing,
// layout?, layout, sets Cancel.
const KindRow kRows[kKindCount] = {
    {eCustom, "eCustom", nullptr, nullptr, nullptr, false, 0, false, kAny, false},
    {eIncluir, "eIncluir", "eIncluir2", "&Incluir", "Inclui o registro atual.", true, -5, true,
     kLeft, false},
    {eAlterar, "eAlterar", "eAlterar2", "&Alterar", "Altera o registro atual.", true, -6, true,
     kLeft, false},
    {eCancelar, "eCancelar", "eCancelar2", "Ca&ncelar",
     "Cancela o registro atual. Abandona as Mudanças", true, -6, true, kLeft, false},
    {eGravar, "eGravar", "eGravar2", "&Gravar", "Grava o registro atual.", true, -6, true, kLeft,
     false},
    {eExcluir, "eExcluir", "eExcluir2", "&Excluir", "Exclui o registro atual.", true, -4, true,
     kLeft, false},
    {ePrimeiro, "ePrimeiro", "ePrimeiro2", "P&rimeiro", "Posiciona no primeiro registro.", true, -6,
     true, kLeft, false},
    {eAnterior, "eAnterior", "eAnterior2", "Anteri&or", "Posiciona no registro anterior.", true, -6,
     true, kLeft, false},
    {eProximo, "eProximo", "eProximo2", "&Próximo", "Posiciona no próximo registro.", true, -6,
     true, kLeft, false},
    {eUltimo, "eUltimo", "eUltimo2", "&Último", "Posiciona no último registro.", true, -6, true,
     kLeft, false},
    {ePesquisar, "ePesquisar", "ePesquisar2", nullptr, nullptr, true, -6, true, kLeft, false},
    {eAtualizar, "eAtualizar", "eAtualizar2", "A&tualizar", "Atualiza a tabela.", true, -2, true,
     kLeft, false},
    {eFechar, "eFechar", "eFechar2", "&Fechar", "Fecha o formulario atual.", true, -8, true, kLeft,
     false},
    {eVoltar, "eVoltar", "eVoltar2", "&Fechar", "Fecha o formulario atual.", true, 4, true, kLeft,
     false},
    {eConfirmar, "eConfirmar", "eConfirma2", "&Confirma", "Confirma a seleção.", true, 4, true,
     kLeft, false},
    {eSair, "eSair", "eSair2", "Sair", "Fecha o formulario atual.", false, 0, false, kAny, true},
    {eImprimir, "eImprimir", "eImprimir2", "Im&primir", "Imprimir.", true, 4, true, kLeft, false},
    {eVisualiza, "eVisualiza", "eVisualiza2", "&Visualiza", "Visualiza o relatório.", false, 0,
     true, kLeft, false},
    {ePreview, "ePreview", "ePreview2", "&Visualiza", "Visualiza o relatório.", true, 4, true,
     kLeft, false},
    {eGrafico, "eGrafico", "eGrafico2", "&Grafico", "Visualiza o Grafico.", true, 4, true, kLeft,
     false},
    {ePrintSetup, "ePrintSetup", "eCONFIG_IMPRESSORA2", nullptr, "Seleciona a Impressora.", false,
     0, true, kLeft, false},
    {eCalculadora, "eCalculadora", "eCALCULADORA2", "&Calculadora", "Calculadora", false, 0, false,
     kAny, false},
    {eCalcFita, "eCalcFita", "eCALC_FITA2", "&Calculadora", "Calculadora", false, 0, false, kAny,
     false},
    {eCD, "eCD", "eCD2", nullptr, nullptr, false, 0, false, kAny, false},
    {eNovo, "eNovo", "eNovo2", "&Novo", "Inclui um novo registro.", false, 0, false, kAny, false},
};

// Decodes the UTF-8 character at `*i` and moves past it; a byte that starts no whole
// character counts as itself.
char32_t NextCodePoint(const std::string& s, size_t* i) {
  char32_t cp;
  if (DecodeUtf8(s, i, &cp)) return cp;
  // A byte DecodeUtf8 rejects is returned as its own value and the index moves on by exactly one,
  // so a bad byte never stalls a scan.
  return static_cast<unsigned char>(s[(*i)++]);
}

}  // namespace

std::string GlyphResourceForDpi(const std::string& name, int dpi) {
  // Only above 120 takes the larger image: at 120 "eGravar2" stays as it is, at 144 it becomes
  // "eGravar2_48".
  return dpi > 120 ? name + "_48" : name;
}

std::span<const KindRow> KindRows() {
  return kRows;
}

const KindRow& KindRowOf(TKindPersonalizado kind) {
  // The rows are listed in the enum's order, so kRows[kind].kind equals kind; the kind must be
  // below kKindCount.
  return kRows[kind];
}

void TeBitBtn2Props::SetKindPersonalizado(TKindPersonalizado kind) {
  kind_ = kind;
  // These are reset for every kind, eCustom included; Cancel is only ever set here, never cleared,
  // so a button that was eSair keeps Cancel under another kind.
  num_glyphs_ = 1;
  modal_result_ = 0;
  if (kind != eCustom) {
    const KindRow& row = KindRowOf(kind);
    // Without a loader, or for a resource the module lacks, the glyph is empty and the rest of the
    // row still applies.
    glyph_ = loader_ ? loader_(row.glyph) : Glyph();
    // The texts go in directly: written through SetCaption they would make the kind eCustom.
    if (row.caption != nullptr) caption_ = row.caption;
    if (row.hint != nullptr) hint_ = row.hint;
    if (row.has_layout) layout_ = row.layout;
    if (row.has_spacing) spacing_ = row.spacing;
    if (row.sets_cancel) cancel_ = true;
  }
  Changed();
}

void TeBitBtn2Props::SetCaption(const std::string& caption) {
  caption_ = caption;
  kind_ = eCustom;
  Changed();
}

void TeBitBtn2Props::SetHint(const std::string& hint) {
  hint_ = hint;
  // Unlike SetCaption this makes no Changed call, so the window is not told of the new hint.
  kind_ = eCustom;
}

void TeBitBtn2Props::SetGlyph(Glyph glyph) {
  glyph_ = std::move(glyph);
  Changed();
}

// Example, glyph left: inside 82 by 36, glyph 32 by 32, caption 40 by 14, spacing -6, margin -1:
// free space 82-32-40 = 10, margin and spacing both 10/3 = 3, glyph at x 3, caption at 3+32+3 =
// 38; vertically (36-32+1)/2 = 2 and (36-14+1)/2 = 11.
ButtonPlacement PlaceGlyphAndCaption(int inside_width, int inside_height, int glyph_width,
                                     int glyph_height, int caption_width, int caption_height,
                                     TButtonLayout layout, int spacing, int margin) {
  const bool across = layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight;
  ButtonPlacement p{};
  // Across the pair, each part is centred on its own.
  if (across) {
    p.glyph_y = (inside_height - glyph_height + 1) / 2;
    p.caption_y = (inside_height - caption_height + 1) / 2;
  } else {
    p.glyph_x = (inside_width - glyph_width + 1) / 2;
    p.caption_x = (inside_width - caption_width + 1) / 2;
  }
  // Without one of the two there is no gap between them.
  if (caption_width == 0 || glyph_width == 0) spacing = 0;
  const int inside = across ? inside_width : inside_height;
  const int glyph = across ? glyph_width : glyph_height;
  const int caption = across ? caption_width : caption_height;
  const int free_space = inside - glyph - caption;
  if (margin == -1) {
    if (spacing < 0) {
      margin = free_space / 3;
      spacing = margin;
    } else {
      // Centres the pair with the given gap, rounding up: free space 18 and spacing 4 give margin
      // (18-4+1)/2 = 7.
      margin = (free_space - spacing + 1) / 2;
    }
  } else if (spacing < 0) {
    // With a margin given, the gap takes half of what is left after it: inside 90, margin 4, glyph
    // 32, caption 40 give spacing (90-4-32-40)/2 = 7.
    spacing = (inside - margin - glyph - caption) / 2;
  }
  int glyph_at, caption_at;
  if (layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphTop) {
    glyph_at = margin;
    caption_at = glyph_at + glyph + spacing;
  } else {
    // Right and bottom layouts measure from the far edge: the glyph ends margin short of it and
    // the caption ends spacing before the glyph.
    glyph_at = inside - margin - glyph;
    caption_at = glyph_at - spacing - caption;
  }
  if (across) {
    p.glyph_x = glyph_at;
    p.caption_x = caption_at;
  } else {
    p.glyph_y = glyph_at;
    p.caption_y = caption_at;
  }
  return p;
}

std::string StripAccelerator(const std::string& caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); i++) {
    // "&x" shows x underlined, "&&" shows one "&", a closing "&" shows nothing.
    if (caption[i] == '&' && ++i >= caption.size()) break;
    out += caption[i];
  }
  return out;
}

// "&&" is skipped as a literal ampersand and a closing "&" gives 0; otherwise the whole character
// after the first lone "&" is returned, so "&Último" gives U+00DA rather than its first byte.
char32_t AcceleratorOf(const std::string& caption) {
  size_t i = 0;
  while (i < caption.size()) {
    if (caption[i] != '&') {
      NextCodePoint(caption, &i);
      continue;
    }
    i++;
    if (i >= caption.size()) return 0;
    if (caption[i] == '&') {
      i++;
      continue;
    }
    return NextCodePoint(caption, &i);
  }
  return 0;
}

}  // namespace importador
