// The kind button: a push button whose glyph, caption, hint, spacing and layout follow from its
// kind, so that the same action looks the same in every window. This header holds what does
// not depend on a window system: the kinds and their table, the button's properties with their
// rules, and where glyph and caption go inside the button. The window itself is
// kit/ebotoes2_windows.h.
#ifndef IMPORTADOR_WINGUI_EBOTOES2_H_
#define IMPORTADOR_WINGUI_EBOTOES2_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>

namespace importador {

// Stored forms carry these by name; the order is the ordinal.
enum TKindPersonalizado : uint8_t {
  eCustom,
  eIncluir,
  eAlterar,
  eCancelar,
  eGravar,
  eExcluir,
  ePrimeiro,
  eAnterior,
  eProximo,
  eUltimo,
  ePesquisar,
  eAtualizar,
  eFechar,
  eVoltar,
  eConfirmar,
  eSair,
  eImprimir,
  eVisualiza,
  ePreview,
  eGrafico,
  ePrintSetup,
  eCalculadora,
  eCalcFita,
  eCD,
  eNovo,
};
inline constexpr int kKindCount = 25;

enum class TButtonLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// One row of the kind table. A null text and `has_spacing`/`has_layout` false leave the
// property as it is. Texts are UTF-8.
struct KindRow {
  TKindPersonalizado kind;
  const char* name;   // "eConfirmar"
  const char* glyph;  // bitmap resource name, null for eCustom
  const char* caption;
  const char* hint;
  bool has_spacing;
  int spacing;
  bool has_layout;
  TButtonLayout layout;
  bool sets_cancel;
};

// The 25 rows, indexed by kind.
std::span<const KindRow> KindRows();
const KindRow& KindRowOf(TKindPersonalizado kind);

// A glyph image; empty when there is none. Copies share the image.
class Glyph {
 public:
  Glyph() = default;
  // `name` says which image it is (the resource it came from); `image` is the platform's.
  Glyph(std::shared_ptr<void> image, int width, int height, std::string name)
      : image_(std::move(image)), width_(width), height_(height), name_(std::move(name)) {}

  bool empty() const { return image_ == nullptr; }
  // The same image under another name.
  Glyph WithName(std::string name) const { return Glyph(image_, width_, height_, std::move(name)); }
  void* image() const { return image_.get(); }
  int width() const { return empty() ? 0 : width_; }
  int height() const { return empty() ? 0 : height_; }
  const std::string& name() const { return name_; }

 private:
  std::shared_ptr<void> image_;
  int width_ = 0;
  int height_ = 0;
  std::string name_;
};

// Loads the bitmap resource of the program's own module by name (case does not matter); an
// empty glyph when the module lacks it.
using GlyphLoader = std::function<Glyph(const char* resource_name)>;

// The resource that holds the glyph `name` of the kinds' table for a screen of `dpi`: the
// 32-pixel image itself up to 120 DPI, above that its 48-pixel variant ("eConfirma2_48"), so
// that the glyph grows with the button and its caption.
std::string GlyphResourceForDpi(const std::string& name, int dpi);

// The properties of a kind button and the rules that tie them to its kind. The window wraps
// one of these and repaints when `changed` is called.
class TeBitBtn2Props {
 public:
  static constexpr int kWidth = 90;
  static constexpr int kHeight = 44;

  explicit TeBitBtn2Props(GlyphLoader loader) : loader_(std::move(loader)) {}

  TKindPersonalizado KindPersonalizado() const { return kind_; }
  // Applies the kind: glyph count 1, modal result 0, then the row's glyph, caption, hint,
  // spacing and layout where the row has them; eSair also sets Cancel. A glyph the module
  // lacks leaves an empty glyph and the rest of the row is applied.
  void SetKindPersonalizado(TKindPersonalizado kind);

  const std::string& Caption() const { return caption_; }
  // Sets the text; the kind becomes eCustom, nothing else changes.
  void SetCaption(const std::string& caption);
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  const Glyph& GetGlyph() const { return glyph_; }
  // The kind stays as it is.
  void SetGlyph(Glyph glyph);

  const std::string& About() const { return about_; }
  void SetAbout(const std::string& about) { about_ = about; }

  int Spacing() const { return spacing_; }
  void SetSpacing(int spacing) { spacing_ = spacing; }
  int Margin() const { return margin_; }
  void SetMargin(int margin) { margin_ = margin; }
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout layout) { layout_ = layout; }
  int NumGlyphs() const { return num_glyphs_; }
  void SetNumGlyphs(int n) { num_glyphs_ = n; }
  int ModalResult() const { return modal_result_; }
  void SetModalResult(int result) { modal_result_ = result; }
  bool Cancel() const { return cancel_; }
  void SetCancel(bool cancel) { cancel_ = cancel; }
  bool Default() const { return default_; }
  void SetDefault(bool def) { default_ = def; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetBounds(int width, int height) {
    width_ = width;
    height_ = height;
  }

  // Called after every change that shows (the window repaints, updates its text).
  std::function<void()> changed;

 private:
  void Changed() {
    if (changed) changed();
  }

  GlyphLoader loader_;
  TKindPersonalizado kind_ = eCustom;
  std::string about_;
  std::string caption_;
  std::string hint_;
  Glyph glyph_;
  int spacing_ = 4;
  int margin_ = -1;
  TButtonLayout layout_ = TButtonLayout::blGlyphLeft;
  int num_glyphs_ = 1;
  int modal_result_ = 0;
  bool cancel_ = false;
  bool default_ = false;
  int width_ = kWidth;
  int height_ = kHeight;
};

// Where glyph and caption go inside the button's frame.
struct ButtonPlacement {
  int glyph_x, glyph_y;
  int caption_x, caption_y;
};

// `inside_*`: the area inside the frame; sizes are those of the glyph image and of the caption
// measured as one line without its ampersand (0 by 0 when there is none). Negative spacing
// spreads the free space in thirds; spacing 0 or more keeps that gap and centres the pair;
// a margin other than -1 is kept as given. Coordinates are relative to the inside's corner.
ButtonPlacement PlaceGlyphAndCaption(int inside_width, int inside_height, int glyph_width,
                                     int glyph_height, int caption_width, int caption_height,
                                     TButtonLayout layout, int spacing, int margin);

// The caption as shown: "&&" becomes "&", any other "&" goes.
std::string StripAccelerator(const std::string& caption);
// The letter that "&" marks (the Unicode code point), 0 when none.
char32_t AcceleratorOf(const std::string& caption);

}  // namespace importador

#endif  // IMPORTADOR_WINGUI_EBOTOES2_H_
