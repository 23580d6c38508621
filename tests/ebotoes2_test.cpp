/*
 * Tests the table of button kinds, the choice of a glyph resource by screen DPI, the
 * TeBitBtn2Props property object, and the placement and accelerator helpers. The fixture's button
 * loads glyphs through a callback that records every requested resource name, so a test can check
 * what a kind loads, and whether it loads anything. Applying a kind sets the glyph, texts,
 * spacing, layout and Cancel from that kind's row, and keeps earlier values where the row has
 * none. Every kind resets the modal result and the glyph count. A later caption or hint turns the
 * kind back to eCustom, while a later glyph does not.
 */
#include "wingui/ebotoes2.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace importador {
namespace {

// Resources as a module would have them; one name is missing on purpose.
Glyph FakeLoad(const char* name, std::vector<std::string>* loaded) {
  // Each requested name is recorded, including the one that fails, so a test can read
  // loaded_.back() to see the last resource asked for.
  loaded->push_back(name);
  // A default Glyph is what the tests see as empty with width 0; eCD is the only kind whose
  // resource goes missing through this loader.
  if (std::string(name) == "eCD2") return Glyph();
  // The requested name travels with the glyph, so GetGlyph().name() shows which resource a kind
  // asked for.
  return Glyph(std::make_shared<int>(0), 32, 32, name);
}

class KindButtonTest : public ::testing::Test {
 protected:
  // The lambda captures this and appends to loaded_, which is declared before button_, so it
  // already exists when the button is built.
  KindButtonTest() : button_([this](const char* name) { return FakeLoad(name, &loaded_); }) {
    // Counts notifications; ChangesAreAnnounced expects exactly one per setter call, including
    // applying a whole kind.
    button_.changed = [this] { changes_++; };
  }
  std::vector<std::string> loaded_;
  int changes_ = 0;
  TeBitBtn2Props button_;
};

TEST(KindTableTest, OrderNamesAndGlyphs) {
  const char* const names[kKindCount] = {
      "eCustom",     "eIncluir",     "eAlterar",   "eCancelar", "eGravar",
      "eExcluir",    "ePrimeiro",    "eAnterior",  "eProximo",  "eUltimo",
      "ePesquisar",  "eAtualizar",   "eFechar",    "eVoltar",   "eConfirmar",
      "eSair",       "eImprimir",    "eVisualiza", "ePreview",  "eGrafico",
      "ePrintSetup", "eCalculadora", "eCalcFita",  "eCD",       "eNovo"};
  // One row per kind, and row i holds kind i, so KindRows() can be indexed by the enum value.
  ASSERT_EQ(KindRows().size(), static_cast<size_t>(kKindCount));
  std::set<std::string> glyphs;
  for (int i = 0; i < kKindCount; i++) {
    const KindRow& row = KindRows()[i];
    EXPECT_EQ(row.kind, i);
    EXPECT_STREQ(row.name, names[i]);
    // Only eCustom has no resource to load; every other kind names one.
    if (i == eCustom) {
      EXPECT_EQ(row.glyph, nullptr);
    } else {
      ASSERT_NE(row.glyph, nullptr) << row.name;
      glyphs.insert(row.glyph);
    }
  }
  // Twenty-four distinct names for the twenty-four non-custom kinds means no two kinds share a
  // resource, even where they share texts, as eVoltar and eFechar do.
  EXPECT_EQ(glyphs.size(), 24u);  // one resource a kind
  // These three resource names are not the kind's name followed by "2", so they are checked one by
  // one.
  EXPECT_STREQ(KindRowOf(eConfirmar).glyph, "eConfirma2");
  EXPECT_STREQ(KindRowOf(ePrintSetup).glyph, "eCONFIG_IMPRESSORA2");
  EXPECT_STREQ(KindRowOf(eCalcFita).glyph, "eCALC_FITA2");
}

// 120 DPI and below keep the base name; anything above gets "_48" appended, e.g. 121 gives
// "eConfirma2_48".
TEST(GlyphResourceForDpiTest, LargerImageAbove120Dpi) {
  struct Case {
    int dpi;
    const char* want;
  };
  const Case cases[] = {{96, "eConfirma2"},
                        {120, "eConfirma2"},
                        {121, "eConfirma2_48"},
                        {144, "eConfirma2_48"},
                        {192, "eConfirma2_48"}};
  for (const Case& c : cases) EXPECT_EQ(GlyphResourceForDpi("eConfirma2", c.dpi), c.want) << c.dpi;
}

// A fresh button is 90 by 44 with spacing 4, margin -1 and one glyph, and an empty loaded_ shows
// that building it requested no resource.
TEST_F(KindButtonTest, NewButton) {
  EXPECT_EQ(button_.Width(), 90);
  EXPECT_EQ(button_.Height(), 44);
  EXPECT_EQ(button_.KindPersonalizado(), eCustom);
  EXPECT_TRUE(button_.GetGlyph().empty());
  EXPECT_EQ(button_.Spacing(), 4);
  EXPECT_EQ(button_.Margin(), -1);
  EXPECT_EQ(button_.Layout(), TButtonLayout::blGlyphLeft);
  EXPECT_EQ(button_.NumGlyphs(), 1);
  EXPECT_EQ(button_.About(), "");
  EXPECT_FALSE(button_.Cancel());
  EXPECT_TRUE(loaded_.empty());
}

TEST_F(KindButtonTest, EachKindLoadsItsRow) {
  // Every kind, applied to a button that already shows something of its own in each column:
  // caption "x", hint "y", glyph "own", spacing 7, the glyph above the caption. A null text, a
  // spacing of 7 and blGlyphTop in a row below are what a dash in the kinds' table leaves.
  constexpr TButtonLayout kLeft = TButtonLayout::blGlyphLeft;
  constexpr TButtonLayout kKept = TButtonLayout::blGlyphTop;
  constexpr int k = 7;  // spacing kept
  struct Case {
    TKindPersonalizado kind;
    const char* glyph;
    const char* caption;
    const char* hint;
    int spacing;
    TButtonLayout layout;
    bool cancel;
  };
  // A nullptr text means the preset "x" or "y" must survive; glyph "own" is expected only for
  // eCustom, the one kind that loads nothing.
  const Case cases[kKindCount] = {
      {eCustom, "own", nullptr, nullptr, k, kKept, false},
      {eIncluir, "eIncluir2", "&Incluir", "Inclui o registro atual.", -5, kLeft, false},
      {eAlterar, "eAlterar2", "&Alterar", "Altera o registro atual.", -6, kLeft, false},
      {eCancelar, "eCancelar2", "Ca&ncelar", "Cancela o registro atual. Abandona as Mudanças", -6,
       kLeft, false},
      {eGravar, "eGravar2", "&Gravar", "Grava o registro atual.", -6, kLeft, false},
      {eExcluir, "eExcluir2", "&Excluir", "Exclui o registro atual.", -4, kLeft, false},
      {ePrimeiro, "ePrimeiro2", "P&rimeiro", "Posiciona no primeiro registro.", -6, kLeft, false},
      {eAnterior, "eAnterior2", "Anteri&or", "Posiciona no registro anterior.", -6, kLeft, false},
      {eProximo, "eProximo2", "&Próximo", "Posiciona no próximo registro.", -6, kLeft, false},
      {eUltimo, "eUltimo2", "&Último", "Posiciona no último registro.", -6, kLeft, false},
      {ePesquisar, "ePesquisar2", nullptr, nullptr, -6, kLeft, false},
      {eAtualizar, "eAtualizar2", "A&tualizar", "Atualiza a tabela.", -2, kLeft, false},
      {eFechar, "eFechar2", "&Fechar", "Fecha o formulario atual.", -8, kLeft, false},
      {eVoltar, "eVoltar2", "&Fechar", "Fecha o formulario atual.", 4, kLeft, false},
      {eConfirmar, "eConfirma2", "&Confirma", "Confirma a seleção.", 4, kLeft, false},
      {eSair, "eSair2", "Sair", "Fecha o formulario atual.", k, kKept, true},
      {eImprimir, "eImprimir2", "Im&primir", "Imprimir.", 4, kLeft, false},
      {eVisualiza, "eVisualiza2", "&Visualiza", "Visualiza o relatório.", k, kLeft, false},
      {ePreview, "ePreview2", "&Visualiza", "Visualiza o relatório.", 4, kLeft, false},
      {eGrafico, "eGrafico2", "&Grafico", "Visualiza o Grafico.", 4, kLeft, false},
      {ePrintSetup, "eCONFIG_IMPRESSORA2", nullptr, "Seleciona a Impressora.", k, kLeft, false},
      {eCalculadora, "eCALCULADORA2", "&Calculadora", "Calculadora", k, kKept, false},
      {eCalcFita, "eCALC_FITA2", "&Calculadora", "Calculadora", k, kKept, false},
      {eCD, "eCD2", nullptr, nullptr, k, kKept, false},
      {eNovo, "eNovo2", "&Novo", "Inclui um novo registro.", k, kKept, false},
  };
  for (int i = 0; i < kKindCount; i++) {
    const Case& c = cases[i];
    ASSERT_EQ(c.kind, i) << "the cases follow the kinds' order";
    // A fresh button per case, with a loader that never fails, so here eCD ends up with "eCD2"
    // rather than the empty glyph that the fixture's loader gives.
    TeBitBtn2Props b(
        [](const char* name) { return Glyph(std::make_shared<int>(0), 32, 32, name); });
    // These presets differ from every row's values, so each column shows whether the kind
    // overwrote it or kept it.
    b.SetCaption("x");
    b.SetHint("y");
    b.SetGlyph(Glyph(std::make_shared<int>(1), 32, 32, "own"));
    b.SetSpacing(k);
    b.SetLayout(kKept);
    b.SetKindPersonalizado(c.kind);
    const char* name = KindRowOf(c.kind).name;
    EXPECT_EQ(b.KindPersonalizado(), c.kind) << name;
    EXPECT_EQ(b.GetGlyph().name(), c.glyph) << name;
    EXPECT_EQ(b.Caption(), c.caption != nullptr ? c.caption : "x") << name;
    EXPECT_EQ(b.Hint(), c.hint != nullptr ? c.hint : "y") << name;
    EXPECT_EQ(b.Spacing(), c.spacing) << name;
    EXPECT_EQ(b.Layout(), c.layout) << name;
    EXPECT_EQ(b.Cancel(), c.cancel) << name;
  }
}

// A text set after a kind turns the kind into eCustom but leaves the glyph, the other text and the
// spacing as the kind set them.
TEST_F(KindButtonTest, CaptionAfterKindMakesCustomAndKeepsTheRest) {
  button_.SetKindPersonalizado(eCancelar);
  button_.SetCaption("Outro");
  EXPECT_EQ(button_.KindPersonalizado(), eCustom);
  EXPECT_EQ(button_.Caption(), "Outro");
  EXPECT_EQ(button_.GetGlyph().name(), "eCancelar2");
  EXPECT_EQ(button_.Hint(), "Cancela o registro atual. Abandona as Mudanças");
  EXPECT_EQ(button_.Spacing(), -6);

  button_.SetKindPersonalizado(eFechar);
  button_.SetHint("Dica");
  EXPECT_EQ(button_.KindPersonalizado(), eCustom);
  EXPECT_EQ(button_.Hint(), "Dica");
  EXPECT_EQ(button_.Caption(), "&Fechar");
}

// Unlike the caption or hint setters, replacing the glyph keeps the kind.
TEST_F(KindButtonTest, GlyphLeavesTheKind) {
  button_.SetKindPersonalizado(eFechar);
  button_.SetGlyph(Glyph(std::make_shared<int>(1), 16, 16, "own"));
  EXPECT_EQ(button_.KindPersonalizado(), eFechar);
  EXPECT_EQ(button_.GetGlyph().name(), "own");
}

// ePesquisar's row has no texts, so eIncluir's caption and hint remain, while its glyph and its
// spacing of -6 replace eIncluir's.
TEST_F(KindButtonTest, KindWithoutTextsKeepsThePreviousOnes) {
  button_.SetKindPersonalizado(eIncluir);
  button_.SetKindPersonalizado(ePesquisar);
  EXPECT_EQ(button_.Caption(), "&Incluir");
  EXPECT_EQ(button_.Hint(), "Inclui o registro atual.");
  EXPECT_EQ(button_.GetGlyph().name(), "ePesquisar2");
  EXPECT_EQ(button_.Spacing(), -6);
}

// loaded_ is cleared first so an empty list proves eCustom loads nothing; it keeps glyph, texts,
// spacing and layout, yet still sets NumGlyphs back to 1 and ModalResult back to 0.
TEST_F(KindButtonTest, CustomKeepsEverythingButGlyphCountAndModalResult) {
  button_.SetKindPersonalizado(eFechar);
  button_.SetNumGlyphs(2);
  button_.SetModalResult(1);
  button_.SetLayout(TButtonLayout::blGlyphTop);
  loaded_.clear();
  button_.SetKindPersonalizado(eCustom);
  EXPECT_TRUE(loaded_.empty());
  EXPECT_EQ(button_.GetGlyph().name(), "eFechar2");
  EXPECT_EQ(button_.Caption(), "&Fechar");
  EXPECT_EQ(button_.Hint(), "Fecha o formulario atual.");
  EXPECT_EQ(button_.Spacing(), -8);
  EXPECT_EQ(button_.Layout(), TButtonLayout::blGlyphTop);
  EXPECT_EQ(button_.NumGlyphs(), 1);
  EXPECT_EQ(button_.ModalResult(), 0);
}

// Both values are dirtied again before each kind, so every row, eCustom included, is shown to
// reset them.
TEST_F(KindButtonTest, EveryKindResetsModalResultAndGlyphCount) {
  for (const KindRow& row : KindRows()) {
    button_.SetModalResult(2);
    button_.SetNumGlyphs(4);
    button_.SetKindPersonalizado(row.kind);
    EXPECT_EQ(button_.ModalResult(), 0) << row.name;
    EXPECT_EQ(button_.NumGlyphs(), 1) << row.name;
  }
}

// eSair sets Cancel, and neither a later kind without it nor eCustom clears it.
TEST_F(KindButtonTest, CancelIsNeverSetBack) {
  button_.SetKindPersonalizado(eSair);
  EXPECT_TRUE(button_.Cancel());
  button_.SetKindPersonalizado(eConfirmar);
  EXPECT_TRUE(button_.Cancel());
  button_.SetKindPersonalizado(eCustom);
  EXPECT_TRUE(button_.Cancel());
}

// eConfirmar comes first so there is a caption to keep; the failed load for eCD leaves an empty
// glyph instead of eConfirmar's, while the caption stays because eCD's row has none.
TEST_F(KindButtonTest, MissingGlyphLeavesEmptyImageAndAppliesTheRest) {
  button_.SetKindPersonalizado(eConfirmar);
  button_.SetKindPersonalizado(eCD);
  EXPECT_TRUE(button_.GetGlyph().empty());
  EXPECT_EQ(button_.GetGlyph().width(), 0);
  EXPECT_EQ(button_.Caption(), "&Confirma");
  EXPECT_EQ(loaded_.back(), "eCD2");
}

TEST_F(KindButtonTest, ChangesAreAnnounced) {
  button_.SetKindPersonalizado(eFechar);
  EXPECT_EQ(changes_, 1);
  button_.SetCaption("x");
  EXPECT_EQ(changes_, 2);
}

// With negative spacing the free width is split in thirds, e.g. 86-32-34=20, 20/3=6, so the glyph
// is at 6 and the caption at 6+32+6=44. Otherwise glyph, spacing and caption are centred as a
// block at (free+1)/2: 86-32-46-4=4 gives 2, and 40-32-30-4=-26 gives -12. Heights are centred the
// same way: (41-31+1)/2=5.
TEST(PlaceGlyphAndCaptionTest, GlyphLeft) {
  struct Case {
    const char* what;
    int inside_w, inside_h, glyph_w, glyph_h, caption_w, caption_h, spacing, margin;
    ButtonPlacement want;
  };
  const Case cases[] = {
      {"negative spacing: thirds", 86, 40, 32, 32, 34, 13, -8, -1, {6, 4, 44, 14}},
      {"every negative spacing alike", 86, 40, 32, 32, 34, 13, -2, -1, {6, 4, 44, 14}},
      {"thirds rounded towards zero", 86, 40, 32, 32, 37, 13, -6, -1, {5, 4, 42, 14}},
      {"spacing kept, pair centred", 86, 40, 32, 32, 46, 13, 4, -1, {2, 4, 38, 14}},
      {"odd free width", 86, 40, 32, 32, 45, 13, 4, -1, {3, 4, 39, 14}},
      {"spacing 0", 86, 40, 32, 32, 46, 13, 0, -1, {4, 4, 36, 14}},
      {"negative free width, thirds", 40, 40, 32, 32, 30, 13, -6, -1, {-7, 4, 18, 14}},
      {"negative free width, centred", 40, 40, 32, 32, 30, 13, 4, -1, {-12, 4, 24, 14}},
      {"no caption: no gap", 86, 40, 32, 32, 0, 0, -6, -1, {27, 4, 59, 20}},
      {"no glyph: caption centred", 86, 40, 0, 0, 46, 13, -6, -1, {20, 20, 20, 14}},
      {"margin given, negative spacing", 86, 40, 32, 32, 46, 13, -1, 5, {5, 4, 38, 14}},
      {"margin given, spacing kept", 86, 40, 32, 32, 30, 13, 3, 5, {5, 4, 40, 14}},
      {"odd heights", 86, 41, 32, 31, 30, 14, 4, -1, {10, 5, 46, 14}},
  };
  for (const Case& c : cases) {
    ButtonPlacement got =
        PlaceGlyphAndCaption(c.inside_w, c.inside_h, c.glyph_w, c.glyph_h, c.caption_w, c.caption_h,
                             TButtonLayout::blGlyphLeft, c.spacing, c.margin);
    const ButtonPlacement& want = c.want;
    EXPECT_EQ(got.glyph_x, want.glyph_x) << c.what;
    EXPECT_EQ(got.glyph_y, want.glyph_y) << c.what;
    EXPECT_EQ(got.caption_x, want.caption_x) << c.what;
    EXPECT_EQ(got.caption_y, want.caption_y) << c.what;
  }
}

// blGlyphRight measures the same thirds from the right edge. blGlyphTop centres glyph and caption
// across the width separately, (86-32+1)/2=27 and (86-34+1)/2=26, and stacks them vertically with
// the spacing between.
TEST(PlaceGlyphAndCaptionTest, OtherLayoutsMirrorTheRule) {
  ButtonPlacement right =
      PlaceGlyphAndCaption(86, 40, 32, 32, 34, 13, TButtonLayout::blGlyphRight, -8, -1);
  EXPECT_EQ(right.glyph_x, 86 - 6 - 32);
  EXPECT_EQ(right.caption_x, 86 - 6 - 32 - 6 - 34);
  ButtonPlacement top =
      PlaceGlyphAndCaption(86, 80, 32, 32, 34, 13, TButtonLayout::blGlyphTop, 4, -1);
  EXPECT_EQ(top.glyph_x, 27);
  EXPECT_EQ(top.caption_x, 26);
  EXPECT_EQ(top.glyph_y, (80 - 32 - 13 - 4 + 1) / 2);
  EXPECT_EQ(top.caption_y, top.glyph_y + 32 + 4);
}

// A single & marks the next character and is dropped from the shown text. && shows one & and marks
// nothing, and a trailing & is dropped. The letter keeps its case and is a whole code point, as Ú
// shows.
TEST(AcceleratorTest, Cases) {
  struct Case {
    const char* caption;
    const char* shown;
    char32_t letter;
  };
  const Case cases[] = {
      {"&Confirma", "Confirma", U'C'},
      {"Ca&ncelar", "Cancelar", U'n'},
      {"&Último", "Último", U'Ú'},
      {"Sair", "Sair", 0},
      {"A && B", "A & B", 0},
      {"&&x &y", "&x y", U'y'},
      {"fim&", "fim", 0},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StripAccelerator(c.caption), c.shown) << c.caption;
    EXPECT_EQ(AcceleratorOf(c.caption), c.letter) << c.caption;
  }
}

}  // namespace
}  // namespace importador
