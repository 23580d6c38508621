#!/usr/bin/env python3
"""Draws the kind buttons' glyphs and the application icon (needs Pillow: python3-pil).

   python3 app/res/make_resources.py      # rewrites app/res/glyphs/*.bmp and app/res/importador.ico

The generated files are committed, so building needs no Python. Each glyph is drawn eight times
larger with smooth edges, reduced to 32x32 and stored as an uncompressed 8-bit bitmap with a
256-colour palette; the same drawing reduced to 48x48 is stored beside it under the name with
"_48" added, which the buttons take on screens of more than 120 DPI. The background is pure white and fills the bottom-left pixel (the button
draws that colour transparent); white inside a picture is stored a shade off, so it stays.
"""
import math
import os

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
S = 8  # drawing scale
N = 32
LARGE = 48  # the glyphs for screens of 144 DPI
LARGE_SUFFIX = "_48"

WHITE = (255, 255, 255, 255)
PAPER = (250, 250, 250, 255)
OUTLINE = (90, 90, 100, 255)
GREEN = (46, 160, 67, 255)
GREEN_DARK = (24, 110, 40, 255)
RED = (210, 40, 40, 255)
RED_DARK = (150, 20, 20, 255)
BLUE = (40, 110, 200, 255)
BLUE_DARK = (20, 70, 150, 255)
BLUE_LIGHT = (120, 175, 235, 255)
GREY = (150, 155, 165, 255)
GREY_DARK = (90, 95, 105, 255)
GREY_LIGHT = (210, 212, 218, 255)
BROWN = (196, 144, 80, 255)
BROWN_DARK = (140, 96, 44, 255)
YELLOW = (245, 200, 40, 255)


def P(*xy):
    """Scales glyph coordinates (0..32) to the drawing."""
    return [v * S for v in xy]


class Pic:
    def __init__(self, size=N):
        self.size = size
        self.im = Image.new("RGBA", (size * S, size * S), (0, 0, 0, 0))
        self.d = ImageDraw.Draw(self.im)

    def rrect(self, box, r, fill, outline=None, w=1.0):
        self.d.rounded_rectangle(P(*box), radius=r * S, fill=fill, outline=outline,
                                 width=int(w * S) if outline else 0)

    def rect(self, box, fill, outline=None, w=1.0):
        self.d.rectangle(P(*box), fill=fill, outline=outline, width=int(w * S) if outline else 0)

    def circle(self, cx, cy, r, fill, outline=None, w=1.0):
        self.d.ellipse(P(cx - r, cy - r, cx + r, cy + r), fill=fill, outline=outline,
                       width=int(w * S) if outline else 0)

    def poly(self, pts, fill, outline=None, w=1.0):
        flat = [v * S for p in pts for v in p]
        self.d.polygon(flat, fill=fill)
        if outline:
            self.d.line(flat + flat[:2], fill=outline, width=int(w * S), joint="curve")

    def line(self, pts, fill, w):
        flat = [v * S for p in pts for v in p]
        self.d.line(flat, fill=fill, width=int(w * S), joint="curve")
        r = w * S / 2
        for x, y in (pts[0], pts[-1]):
            self.d.ellipse((x * S - r, y * S - r, x * S + r, y * S + r), fill=fill)

    def arc(self, cx, cy, r, start, end, fill, w):
        self.d.arc(P(cx - r, cy - r, cx + r, cy + r), start, end, fill=fill, width=int(w * S))

    def pie(self, cx, cy, r, start, end, fill):
        self.d.pieslice(P(cx - r, cy - r, cx + r, cy + r), start, end, fill=fill)

    def arrow(self, x0, y0, x1, y1, fill, w=3.0, head=4.5):
        """A thick arrow from (x0, y0) to its point (x1, y1)."""
        ang = math.atan2(y1 - y0, x1 - x0)
        bx, by = x1 - head * math.cos(ang), y1 - head * math.sin(ang)
        self.line([(x0, y0), (bx, by)], fill, w)
        px, py = -math.sin(ang), math.cos(ang)
        self.poly([(x1, y1), (bx + px * head * 0.8, by + py * head * 0.8),
                   (bx - px * head * 0.8, by - py * head * 0.8)], fill)

    def reduced(self, size=None):
        size = size or self.size
        return self.im.resize((size, size), Image.LANCZOS)


# ---- pieces -------------------------------------------------------------------------------

def sheet(p, box, fold=5):
    x0, y0, x1, y1 = box
    p.poly([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)], PAPER, OUTLINE, 1)
    p.poly([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)], GREY_LIGHT, OUTLINE, 0.8)


def lines_on(p, x0, x1, ys):
    for y in ys:
        p.line([(x0, y), (x1, y)], GREY, 1.0)


def magnifier(p, cx, cy, r, handle=8):
    p.line([(cx + r * 0.7, cy + r * 0.7), (cx + r * 0.7 + handle * 0.7, cy + r * 0.7 + handle * 0.7)],
           GREY_DARK, 3.2)
    p.circle(cx, cy, r, (215, 235, 255, 255), GREY_DARK, 1.8)
    p.arc(cx, cy, r - 2, 200, 260, WHITE, 1.2)


def diskette(p, x0, y0, s, body=GREY):
    p.rrect((x0, y0, x0 + s, y0 + s), s * 0.08, body, GREY_DARK, 0.9)
    p.rect((x0 + s * 0.22, y0 + 0.5, x0 + s * 0.78, y0 + s * 0.36), GREY_LIGHT)
    p.rect((x0 + s * 0.58, y0 + s * 0.06, x0 + s * 0.7, y0 + s * 0.3), GREY_DARK)
    p.rect((x0 + s * 0.16, y0 + s * 0.52, x0 + s * 0.84, y0 + s - 0.5), PAPER)
    for k in (0.64, 0.76, 0.88):
        p.line([(x0 + s * 0.25, y0 + s * k), (x0 + s * 0.75, y0 + s * k)], GREY, 0.6)


def printer(p, dx=0, dy=0):
    sheet(p, (9 + dx, 3 + dy, 23 + dx, 14 + dy), fold=3)
    p.rrect((3 + dx, 12 + dy, 29 + dx, 24 + dy), 2.5, GREY, GREY_DARK, 1)
    p.rect((7 + dx, 21 + dy, 25 + dx, 29 + dy), PAPER, OUTLINE, 0.9)
    lines_on(p, 9 + dx, 23 + dx, [24 + dy, 26.5 + dy])
    p.circle(25 + dx, 15.5 + dy, 1.1, GREEN)
    p.line([(6 + dx, 18 + dy), (26 + dx, 18 + dy)], GREY_DARK, 0.8)


def blue_button(p, direction):
    p.circle(16, 16, 13.5, BLUE, BLUE_DARK, 1.2)
    p.arc(16, 16, 11.5, 200, 290, BLUE_LIGHT, 1.6)
    pts = {
        "up": [(16, 7), (24, 16), (19.5, 16), (19.5, 24), (12.5, 24), (12.5, 16), (8, 16)],
        "down": [(16, 25), (24, 16), (19.5, 16), (19.5, 8), (12.5, 8), (12.5, 16), (8, 16)],
        "left": [(7, 16), (16, 8), (16, 12.5), (24, 12.5), (24, 19.5), (16, 19.5), (16, 24)],
        "right": [(25, 16), (16, 8), (16, 12.5), (8, 12.5), (8, 19.5), (16, 19.5), (16, 24)],
    }[direction]
    p.poly(pts, PAPER)


def door(p, arrow_dir):
    # frame, open door, exit sign over it, green arrows beside
    p.rect((4, 8, 19, 30), (120, 80, 50, 255), BROWN_DARK, 1)
    p.poly([(5.5, 9.5), (14, 11.5), (14, 30), (5.5, 28.5)], BROWN, BROWN_DARK, 0.8)
    p.circle(12.2, 20, 0.9, YELLOW)
    p.rrect((3, 1.5, 20, 7), 1, GREEN, GREEN_DARK, 0.8)
    p.rect((6, 3.6, 17, 4.8), PAPER)
    if arrow_dir == "out":
        p.arrow(19, 14, 30, 14, GREEN, 2.6, 4)
        p.arrow(19, 22, 30, 22, GREEN, 2.6, 4)
    else:
        p.arrow(20, 14, 30, 14, GREEN, 2.6, 4)
        p.arrow(30, 22, 20, 22, GREEN, 2.6, 4)


# ---- the glyphs ---------------------------------------------------------------------------

def g_incluir(p):
    p.poly([(4, 15), (16, 19), (28, 15), (28, 28), (16, 31), (4, 28)], BROWN, BROWN_DARK, 1)
    p.poly([(16, 19), (16, 31), (28, 28), (28, 15)], (176, 124, 64, 255), BROWN_DARK, 1)
    p.poly([(4, 15), (1, 10), (13, 13), (16, 19)], (214, 170, 110, 255), BROWN_DARK, 0.8)
    p.poly([(28, 15), (31, 10), (19, 13), (16, 19)], (214, 170, 110, 255), BROWN_DARK, 0.8)
    p.arrow(16, 1.5, 16, 18, GREEN, 4, 6)


def g_alterar(p):
    sheet(p, (4, 2, 24, 30))
    lines_on(p, 7, 20, [9, 13, 17, 21])
    p.line([(27, 7), (13, 24)], YELLOW, 4.2)
    p.line([(27, 7), (25.5, 8.8)], (230, 120, 140, 255), 4.2)
    p.poly([(11, 22.2), (14.8, 25.4), (10.5, 28)], (240, 210, 170, 255))
    p.poly([(10.2, 26.4), (11.4, 27.4), (10.5, 28)], GREY_DARK)


def g_cancelar(p):
    p.circle(16, 16, 14, RED, RED_DARK, 1)
    p.circle(16, 16, 9.3, PAPER)
    p.line([(9.5, 9.5), (22.5, 22.5)], RED, 4.2)


def g_gravar(p):
    diskette(p, 3, 3, 26)


def g_excluir(p):
    p.poly([(7, 9), (25, 9), (23, 30), (9, 30)], GREY_LIGHT, GREY_DARK, 1)
    for x0, x1 in ((11.5, 12.3), (16, 16), (20.5, 19.7)):
        p.line([(x0, 12), (x1, 27)], GREY, 1.3)
    p.rrect((5, 5, 27, 9), 1, GREY, GREY_DARK, 1)
    p.rrect((12.5, 2, 19.5, 5), 1, GREY, GREY_DARK, 1)
    p.arc(16, 20, 4.2, 200, 340, GREEN, 1.6)
    p.arc(16, 20, 4.2, 20, 160, GREEN, 1.6)


def g_pesquisar(p):
    magnifier(p, 13, 13, 9, 11)


def g_atualizar(p):
    p.arc(16, 16, 11, 200, 340, BLUE, 3.6)
    p.arc(16, 16, 11, 20, 160, BLUE, 3.6)
    p.poly([(27.5, 10), (28.5, 18.5), (21, 15)], BLUE)
    p.poly([(4.5, 22), (3.5, 13.5), (11, 17)], BLUE)


def g_fechar(p):
    door(p, "out")


def g_voltar(p):
    door(p, "both")


def g_confirma(p):
    p.rrect((2, 2, 30, 30), 6, GREEN, GREEN_DARK, 1)
    p.rrect((4, 3.5, 28, 12), 4, (90, 190, 110, 255))
    p.line([(8.5, 16.5), (14, 22.5), (24, 10)], PAPER, 4.2)


def g_sair(p):
    p.rrect((2, 2, 30, 30), 6, RED, RED_DARK, 1)
    p.rrect((4, 3.5, 28, 12), 4, (230, 100, 100, 255))
    p.arc(16, 17.5, 8.5, 300, 240, PAPER, 3)
    p.line([(16, 6.5), (16, 16)], PAPER, 3)


def g_imprimir(p):
    printer(p)


def g_visualiza(p):
    sheet(p, (3, 2, 22, 29))
    lines_on(p, 6, 17, [8, 12, 16, 20])
    magnifier(p, 19, 19, 6.5, 7)


def g_grafico(p):
    p.pie(15, 17, 13, -90, 40, BLUE, )
    p.pie(15, 17, 13, 40, 160, GREEN)
    p.pie(15, 17, 13, 160, 270, YELLOW)
    p.pie(17.5, 15, 13, -90 + 0, -90 + 0.1, RED)
    p.d.arc(P(2, 4, 28, 30), 0, 360, fill=OUTLINE, width=S)
    p.pie(18, 14, 12, 270, 330, RED)
    p.d.pieslice(P(6, 2, 30, 26), 270, 330, outline=RED_DARK, width=S // 2)


def g_config_impressora(p):
    printer(p, dx=-2, dy=-2)
    diskette(p, 17, 17, 14, BLUE)


def g_calculadora(p):
    p.rrect((5, 1.5, 27, 30.5), 3, GREY_DARK, (50, 50, 60, 255), 1)
    p.rect((8, 4.5, 24, 10), (200, 230, 200, 255), (50, 80, 50, 255), 0.7)
    for r in range(4):
        for c in range(3):
            x, y = 8.2 + c * 5.6, 13 + r * 4.4
            p.rrect((x, y, x + 4.4, y + 3.2), 0.8, GREY_LIGHT if c < 2 or r < 3 else RED)


def g_calc_fita(p):
    p.rect((9, 1.5, 21, 12), PAPER, OUTLINE, 0.8)
    lines_on(p, 11, 19, [5, 8])
    p.rrect((3, 10, 27, 24), 2.5, GREY, GREY_DARK, 1)
    for c in range(4):
        p.rect((6 + c * 4.6, 14, 9.5 + c * 4.6, 16.2), GREY_LIGHT)
    diskette(p, 2, 20, 11, BLUE)
    p.circle(25, 7, 5.5, GREEN, GREEN_DARK, 0.8)
    p.line([(22.4, 7), (24.4, 9.2), (27.8, 4.9)], PAPER, 1.5)
    p.arrow(14, 27.5, 30, 27.5, RED, 2.4, 4)


def g_cd(p):
    p.circle(16, 16, 14, (205, 210, 225, 255), GREY_DARK, 1)
    p.pie(16, 16, 13, 200, 250, (170, 210, 240, 255))
    p.pie(16, 16, 13, 20, 70, (240, 200, 230, 255))
    p.pie(16, 16, 13, 110, 150, (240, 240, 180, 255))
    p.circle(16, 16, 5, GREY_LIGHT, GREY_DARK, 0.8)
    p.circle(16, 16, 2.2, (0, 0, 0, 0))
    p.d.ellipse(P(13.8, 13.8, 18.2, 18.2), fill=(0, 0, 0, 0), outline=GREY_DARK, width=S * 3 // 4)


def g_novo(p):
    sheet(p, (6, 2, 26, 30), fold=6)


GLYPHS = {
    "eIncluir2": g_incluir,
    "eAlterar2": g_alterar,
    "eCancelar2": g_cancelar,
    "eGravar2": g_gravar,
    "eExcluir2": g_excluir,
    "ePrimeiro2": lambda p: blue_button(p, "up"),
    "eAnterior2": lambda p: blue_button(p, "left"),
    "eProximo2": lambda p: blue_button(p, "right"),
    "eUltimo2": lambda p: blue_button(p, "down"),
    "ePesquisar2": g_pesquisar,
    "eAtualizar2": g_atualizar,
    "eFechar2": g_fechar,
    "eVoltar2": g_voltar,
    "eConfirma2": g_confirma,
    "eSair2": g_sair,
    "eImprimir2": g_imprimir,
    "eVisualiza2": g_visualiza,
    "ePreview2": g_imprimir,
    "eGrafico2": g_grafico,
    "eCONFIG_IMPRESSORA2": g_config_impressora,
    "eCALCULADORA2": g_calculadora,
    "eCALC_FITA2": g_calc_fita,
    "eCD2": g_cd,
    "eNovo2": g_novo,
}


def to_bitmap(rgba):
    """RGBA 32x32 to a 256-colour image on a pure white background that nothing else uses."""
    w, h = rgba.size
    px = rgba.load()
    opaque = Image.new("RGB", (w, h), (255, 255, 255))
    op = opaque.load()
    mask = [[False] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            r, g, b, a = px[x, y]
            if a < 40:
                continue
            mask[y][x] = True
            k = a / 255.0
            # blend the edge onto white, as it shows on a light button face
            op[x, y] = tuple(int(round(c * k + 255 * (1 - k))) for c in (r, g, b))
    q = opaque.quantize(colors=255, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    pal = q.getpalette()[: 255 * 3]
    pal += [0] * (255 * 3 - len(pal))
    for i in range(255):
        if pal[3 * i: 3 * i + 3] == [255, 255, 255]:
            pal[3 * i: 3 * i + 3] = [253, 253, 253]
    pal += [255, 255, 255]  # index 255: the background
    out = Image.new("P", (w, h))
    out.putpalette(pal)
    qp, o = q.load(), out.load()
    for y in range(h):
        for x in range(w):
            o[x, y] = qp[x, y] if mask[y][x] else 255
    assert o[0, h - 1] == 255
    return out


def icon_image(size):
    p = Pic(32)
    # a table (xBase file) with a green arrow loading it
    p.rrect((3, 8, 23, 30), 2, PAPER, BLUE_DARK, 1.2)
    p.rect((3, 8, 23, 13), BLUE)
    p.d.rounded_rectangle(P(3, 8, 23, 30), radius=2 * S, outline=BLUE_DARK, width=int(1.2 * S))
    for y in (17, 21, 25):
        p.line([(5, y), (21, y)], BLUE_LIGHT, 1.2)
    p.line([(11, 13.5), (11, 29)], BLUE_LIGHT, 1.0)
    p.arrow(30, 2, 18, 16, GREEN, 4.2, 7)
    return p.im.resize((size, size), Image.LANCZOS)


def main():
    out_dir = os.path.join(HERE, "glyphs")
    os.makedirs(out_dir, exist_ok=True)
    for name, draw in GLYPHS.items():
        p = Pic()
        draw(p)
        to_bitmap(p.reduced()).save(os.path.join(out_dir, name + ".bmp"))
        to_bitmap(p.reduced(LARGE)).save(os.path.join(out_dir, name + LARGE_SUFFIX + ".bmp"))
    big = icon_image(256)
    big.save(os.path.join(HERE, "importador.ico"),
             sizes=[(16, 16), (32, 32), (48, 48), (256, 256)])
    print("wrote", len(GLYPHS), "glyphs at 32 and at 48 pixels, and the icon")


if __name__ == "__main__":
    main()
