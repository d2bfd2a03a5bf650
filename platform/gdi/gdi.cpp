// Device contexts over QPainter. A window's context draws through the paint
// event's painter while the window paints, into the window's icon while it
// is minimised, and otherwise into an image kept with the window (shown
// under the next paint of a custom window). A printer's context holds one
// painter over its paged device from start_doc to end_doc.
#include "platform/gdi/gdi.h"

#include "platform/gdi/gdi_internal.h"
#include "platform/ui/detail.h"
#include "platform/ui/window.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>

namespace plat {

// Provides a GDI-style drawing interface on Qt: handles point to objects holding Qt pens, brushes,
// fonts, images or regions, and a context remembers which are selected along with its colours,
// modes and clip. Drawing goes through draw(), which picks the surface, loads the context's state
// into a QPainter and runs the caller's lambda; set_pixel on a selected bitmap writes directly.
// Contexts do not own what is selected into them. Printing runs start_doc, start_page, end_page,
// end_doc, and a memory context needs a bitmap selected before it can be a blit source.
struct gdi_object {
    enum kind_t { pen, brush, font, bitmap, region } kind = pen;
    gdi_object() = default;
    explicit gdi_object(kind_t k) : kind(k) {}
    // Set on objects that live in static storage here; delete_object leaves those alone and still
    // returns true.
    bool stock = false;
    QPen qpen;
    QBrush qbrush;
    QFont qfont;
    logpen pen_def;  // what the pen was made from
    QImage image;    // a bitmap's pixels
    // The depth the bitmap is reported with, which need not be that of the image:
    // create_mono_bitmap sets 1 on a 32-bit image, and is_mono goes by this number.
    int bits_pixel = 32;
    QRegion area;    // a region's pixels
};

struct icon_object {
    QImage image;
};

struct dc_object {
    enum kind_t { window, printer, memory } kind = window;
    hwnd wnd = 0;
    QPainter* painter = nullptr; // borrowed from a paint event
    // Declared before doc_painter so that it is destroyed after it; a painter must not outlive the
    // device it draws on.
    std::unique_ptr<QPagedPaintDevice> device;
    std::unique_ptr<QPainter> doc_painter;
    std::string output_path;
    bool in_doc = false;
    bool first_page = true;
    abort_proc abort = nullptr;
    // Null stands for the stock object that current() or stock_bitmap() supplies. These are bare
    // pointers, so an object must stay alive while it is selected.
    hgdiobj pen = nullptr, brush = nullptr, font = nullptr, bitmap = nullptr;
    int rop2 = r2_copypen;
    unsigned text_align = 0;
    int map_mode = mm_text;
    std::map<int, int> caps; // capabilities a test set
    colorref text_color = 0;
    colorref bk_color = rgb(255, 255, 255);
    int bk_mode = bk_opaque;
    QPoint position;
    // Takes the drawing when there is no better surface: for a window that is unknown or not of
    // the custom kind, and for a memory context without a bitmap. surface_of does not hand it out,
    // so these pixels cannot be read back.
    QImage scratch;
    std::optional<QRegion> clip; // none: drawing is not clipped
    int stretch_mode = blackonwhite;
    palette_object* palette = nullptr; // the logical palette selected, none for the default
};

namespace {
using namespace detail;

QColor qcolor(colorref c) {
    return QColor(int(get_r(c)), int(get_g(c)), int(get_b(c)));
}

const char* const fixed_faces[] = {"fixedsys",    "terminal",       "courier",
                                   "courier new", "lucida console", "consolas"};
const char* const serif_faces[] = {"times new roman", "times", "ms serif"};
const char* const sans_faces[] = {"ms sans serif", "microsoft sans serif", "ms shell dlg",
                                  "ms shell dlg 2", "arial", "helvetica", "system", "tahoma"};

// Compares whole names, so the caller must pass the face already in lower case.
bool named(const QString& lower, std::span<const char* const> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return lower == n; });
}

bool installed_fixed_family(const QString& face) {
    return !face.isEmpty() && QFontDatabase::hasFamily(face) && QFontDatabase::isFixedPitch(face);
}

// The steps build on each other: the family decides the metrics, the pixel size is corrected by
// them, and the stretch is measured on the sized and weighted face. Escapement, orientation,
// character set, precision and quality have no effect on the result.
QFont make_font(const logfont& lf) {
    QString face = QString::fromLatin1(lf.face_name).trimmed();
    QString lower = face.toLower();
    QFont f;
    // The faces the code names are drawn in faces of the same metrics, so
    // that text measured for them fits where it was meant to; a fixed-pitch
    // face that is installed is taken as it is named.
    bool fixed = (lf.pitch_and_family & 0x3) == fixed_pitch || named(lower, fixed_faces);
    if (fixed && installed_fixed_family(face)) {
        f.setFamily(face);
        f.setStyleHint(QFont::TypeWriter);
        f.setFixedPitch(true);
    } else if (fixed) {
        f.setFamily(dialog_mono_face);
        f.setStyleHint(QFont::TypeWriter);
        f.setFixedPitch(true);
    } else if (named(lower, serif_faces)) {
        f.setFamily(dialog_serif_face);
        f.setStyleHint(QFont::Serif);
    } else {
        f.setFamily(face.isEmpty() || named(lower, sans_faces) ? QString(dialog_face) : face);
        f.setStyleHint(QFont::SansSerif);
    }
    // Height 0 takes the default of 13 pixels. The sign is dropped here and looked at again below:
    // -16 is a 16-pixel em, while 16 is the height of the whole cell.
    int h = lf.height == 0 ? 13 : std::abs(lf.height);
    f.setPixelSize(std::max(h, 1));
    if (lf.height > 0) {
        // A positive height is the whole cell: scale the em down to fit it.
        QFontMetrics fm(f);
        // For a height of 16 on a face whose cell measures 20 at that size, the em becomes 16 * 16
        // / 20 + 0.5, cut to 13 pixels. The lower bound of 1 keeps the size valid for Qt.
        if (fm.height() > 0) f.setPixelSize(std::max(1, int(h * double(h) / fm.height() + 0.5)));
    }
    // Weight 0 means no preference and becomes 400; the clamp keeps other values in the range Qt
    // accepts.
    f.setWeight(
        static_cast<QFont::Weight>(std::clamp(lf.weight == 0 ? 400 : int(lf.weight), 1, 1000)));
    if (lf.width != 0) {
        // The requested average character width: the face is stretched or
        // narrowed to it.
        const double natural = QFontMetricsF(f).averageCharWidth();
        // Qt takes the stretch in percent: a width of 6 on a face that averages 8 gives 75. The
        // sign of the width does not matter.
        if (natural > 0)
            f.setStretch(std::clamp(int(std::lround(100.0 * std::abs(lf.width) / natural)), 1, 4000));
    }
    f.setItalic(lf.italic);
    f.setUnderline(lf.underline);
    f.setStrikeOut(lf.strike_out);
    return f;
}

// The one-pixel bitmap a memory context holds before one is selected.
gdi_object* stock_bitmap() {
    // Built once and shared by every context without a bitmap; marked stock so that delete_object
    // leaves it in place.
    static gdi_object bitmap = [] {
        gdi_object o{gdi_object::bitmap};
        o.stock = true;
        o.image = QImage(1, 1, QImage::Format_Mono);
        o.image.fill(1);
        o.bits_pixel = 1;
        return o;
    }();
    return &bitmap;
}

gdi_object* stock(int which) {
    static gdi_object objects[18] = {};
    static bool made = false;
    // The table is filled on the first call and then reused, so handles to stock objects stay
    // valid and equal for the whole run.
    if (!made) {
        made = true;
        auto brush = [](int i, QBrush b) {
            objects[i].kind = gdi_object::brush;
            objects[i].qbrush = b;
        };
        brush(white_brush, QBrush(Qt::white));
        brush(ltgray_brush, QBrush(QColor(192, 192, 192)));
        brush(gray_brush, QBrush(QColor(128, 128, 128)));
        brush(3, QBrush(QColor(64, 64, 64)));
        brush(black_brush, QBrush(Qt::black));
        brush(null_brush, QBrush(Qt::NoBrush));
        auto pen = [](int i, QPen p) {
            objects[i].kind = gdi_object::pen;
            objects[i].qpen = p;
        };
        pen(white_pen, QPen(Qt::white, 0));
        pen(black_pen, QPen(Qt::black, 0));
        pen(null_pen, QPen(Qt::NoPen));
        auto font = [](int i, const char* face, int height, int pitch) {
            logfont lf;
            // Negated so that make_font takes the number as the em size rather than the cell
            // height.
            lf.height = -height;
            lf.pitch_and_family = uint8_t(pitch);
            std::snprintf(lf.face_name, sizeof lf.face_name, "%s", face);
            objects[i].kind = gdi_object::font;
            objects[i].qfont = make_font(lf);
        };
        font(ansi_fixed_font, "Courier", 13, fixed_pitch);
        font(ansi_var_font, "MS Sans Serif", 13, variable_pitch);
        font(system_font, "MS Sans Serif", 16, variable_pitch);
        font(default_gui_font, "MS Sans Serif", 11, variable_pitch);
        for (auto& o : objects)
            o.stock = true;
    }
    // Keeps the index inside the table and turns away 9, 10 and the numbers above 13 other than
    // default_gui_font. Callers that pass an index from outside must expect null.
    if (which < 0 || which >= 18 || which == 9 || which == 10 ||
        (which > 13 && which != default_gui_font))
        return nullptr;
    return &objects[which];
}

// The context must not be null. Any kind other than pen or brush gets the font, so bitmaps are
// looked up elsewhere.
const gdi_object& current(hdc dc, gdi_object::kind_t kind) {
    switch (kind) {
    case gdi_object::pen:
        return dc->pen ? *dc->pen : *stock(black_pen);
    case gdi_object::brush:
        return dc->brush ? *dc->brush : *stock(white_brush);
    default:
        return dc->font ? *dc->font : *stock(system_font);
    }
}

// Loads the state before each drawing: a painter made for one call starts with Qt's defaults, and
// a paint event's painter may serve several contexts in turn. Text and background colours are not
// part of it; the text functions set those themselves.
void apply(QPainter& p, hdc dc) {
    // XOR lines (drag feedback) on surfaces of pixels; a printer's page
    // takes every drawing as a copy.
    if (dc->kind != dc_object::printer)
        p.setCompositionMode(dc->rop2 == r2_xorpen ? QPainter::RasterOp_SourceXorDestination
                                                   : QPainter::CompositionMode_SourceOver);
    p.setPen(current(dc, gdi_object::pen).qpen);
    p.setBrush(current(dc, gdi_object::brush).qbrush);
    p.setFont(current(dc, gdi_object::font).qfont);
    // Clipping has to be switched off as well as on, because a printer's painter lives across
    // calls and would keep the previous clip.
    if (dc->clip)
        p.setClipRegion(*dc->clip);
    else
        p.setClipping(false);
}

QImage& sized(QImage& image, QSize size, QColor fill) {
    // A QPainter cannot open an empty image, so a side below 1 is raised to 1. While the size
    // holds the pixels are kept and drawings add up; a change of size starts again with the fill
    // colour.
    size = size.expandedTo(QSize(1, 1));
    if (image.size() != size) {
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(fill);
    }
    return image;
}

// Runs f with a painter over what the context draws on.
template <class F> bool draw(hdc dc, F&& f) {
    // f runs at once and at most one time. A false result means it was not run, so nothing was
    // drawn.
    if (!dc) return false;
    if (dc->kind == dc_object::printer) {
        // The painter exists from start_doc until end_doc or abort_doc; a printer context refuses
        // drawing outside that span.
        if (!dc->doc_painter || !dc->in_doc) return false;
        apply(*dc->doc_painter, dc);
        f(*dc->doc_painter);
        return true;
    }
    if (dc->kind == dc_object::memory) {
        QImage* target = dc->bitmap ? &dc->bitmap->image : &sized(dc->scratch, QSize(1, 1), Qt::white);
        if (target->isNull()) return false;
        QPainter p(target);
        apply(p, dc);
        f(p);
        return true;
    }
    if (dc->painter) {
        // The painter belongs to the paint event and is used again after this call, so the
        // context's pen, clip and mode must not stay behind in it.
        dc->painter->save();
        apply(*dc->painter, dc);
        f(*dc->painter);
        dc->painter->restore();
        return true;
    }
    auto rec = find(dc->wnd);
    QImage* image = &dc->scratch;
    enum { none, icon, surface } shown = none;
    if (rec && rec->widget) {
        QWidget* w = rec->widget;
        if (w->window()->isMinimized()) {
            int n = get_system_metrics(sm_cxicon);
            image = &sized(rec->icon_image, QSize(n, n), Qt::transparent);
            shown = icon;
        } else if (rec->kind == window_kind::custom) {
            image = &sized(rec->surface, w->size(), Qt::white);
            shown = surface;
        } else {
            // Other kinds of window get a scratch image of their own size: the drawing succeeds
            // but is not shown.
            sized(dc->scratch, w->size(), Qt::white);
        }
    } else {
        sized(dc->scratch, QSize(1, 1), Qt::white);
    }
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is turned into an icon or the window is asked to repaint.
        QPainter p(image);
        apply(p, dc);
        f(p);
    }
    if (shown == icon) flush_icon(rec);
    // This just schedules a repaint; the pixels reach the screen when paint_window copies the
    // surface.
    if (shown == surface) rec->widget->update();
    return true;
}

QScreen* screen() {
    return ui_available() ? QGuiApplication::primaryScreen() : nullptr;
}

} // namespace

namespace detail {

void flush_icon(const record_ptr& rec) {
    // A window that was never drawn on while minimised has no icon image, and its present icon is
    // then left alone.
    if (rec->widget && !rec->icon_image.isNull())
        rec->widget->window()->setWindowIcon(QIcon(QPixmap::fromImage(rec->icon_image)));
}

// Lends the event's painter to the window for the length of the call. For a custom window the
// background goes down first, then the kept surface, then what wm_paint draws; erasing later would
// wipe out the kept drawing.
void paint_window(const record_ptr& rec, QPainter& painter) {
    rec->painter = &painter;
    rec->invalid = false;
    hwnd h = rec->handle;
    if (rec->kind == window_kind::custom) {
        paint_struct ps;
        hdc dc = begin_paint(h, &ps);
        // A zero answer means the handler did not erase, so the window colour is filled in for it.
        if (!deliver(rec, wm_erasebkgnd, reinterpret_cast<uintptr_t>(dc), 0))
            fill_rect(dc, &ps.paint, get_sys_color_brush(color_window));
        end_paint(h, &ps);
        if (!rec->surface.isNull()) painter.drawImage(0, 0, rec->surface);
    }
    deliver(rec, wm_paint, 0, 0);
    // The window is looked up again by its handle, since a handler may have destroyed it. The
    // pointer must be cleared because the painter ends with the event.
    if (auto again = find(h)) again->painter = nullptr;
}

QFont font_from_logfont(const logfont& lf) {
    return make_font(lf);
}

logfont logfont_from_font(const QFont& f) {
    logfont lf;
    // A font set in points has no pixel size, so it is converted at 96 dots per inch: 9 points
    // give 12 pixels. The negative height below lets make_font arrive at the same em size.
    int pixels = f.pixelSize() > 0 ? f.pixelSize() : int(f.pointSizeF() * 96 / 72 + 0.5);
    lf.height = -pixels;
    lf.weight = f.weight();
    lf.italic = f.italic();
    lf.underline = f.underline();
    lf.strike_out = f.strikeOut();
    lf.pitch_and_family = QFontInfo(f).fixedPitch() ? fixed_pitch : variable_pitch;
    std::snprintf(lf.face_name, sizeof lf.face_name, "%s", f.family().toUtf8().constData());
    return lf;
}

bool paint_on(hdc dc, const std::function<void(QPainter&, const dc_text_colours&)>& f) {
    if (!dc) return false;
    // The colours are taken before drawing and handed over separately, because apply() puts the
    // selected pen, not the text colour, into the painter.
    const dc_text_colours colours{qcolor(dc->text_color), qcolor(dc->bk_color), dc->bk_mode == bk_opaque};
    return draw(dc, [&](QPainter& p) { f(p, colours); });
}

// Takes over the device; the context is freed with delete_dc. The path serves abort_doc, which
// removes that file, and may be empty for a device without one.
hdc make_printer_dc(std::unique_ptr<QPagedPaintDevice> device, const std::string& pdf_path) {
    auto* dc = new dc_object;
    dc->kind = dc_object::printer;
    dc->device = std::move(device);
    dc->output_path = pdf_path;
    return dc;
}

} // namespace detail

// Makes a fresh context with default settings on each call, so selections do not carry over from
// an earlier one. The window is not checked here; draw() looks it up at each drawing.
hdc get_dc(hwnd window) {
    auto* dc = new dc_object;
    dc->wnd = window;
    return dc;
}

int release_dc(hwnd, hdc dc) {
    // Accepts window contexts alone. Printer and memory contexts are left untouched and must go to
    // delete_dc.
    if (!dc || dc->kind != dc_object::window) return 0;
    delete dc;
    return 1;
}

hdc begin_paint(hwnd window, paint_struct* ps) {
    auto rec = find(window);
    if (!rec || !ps) return nullptr;
    hdc dc = get_dc(window);
    // Set during a paint event and null at other times; with null, draw() falls back to the
    // window's kept image.
    dc->painter = rec->painter;
    ps->dc = dc;
    ps->erase = rec->invalid;
    get_client_rect(window, &ps->paint);
    // A minimised window is drawn as its icon, so the area to paint is the icon's square instead
    // of the client area.
    if (rec->widget && rec->widget->window()->isMinimized())
        ps->paint = {0, 0, get_system_metrics(sm_cxicon), get_system_metrics(sm_cyicon)};
    rec->invalid = false;
    return dc;
}

bool end_paint(hwnd window, const paint_struct* ps) {
    if (!ps || !ps->dc) return false;
    release_dc(window, ps->dc);
    return true;
}

bool delete_dc(hdc dc) {
    if (!dc) return false;
    // An open document is finished first, so deleting the context completes the output instead of
    // dropping it.
    if (dc->in_doc) end_doc(dc);
    delete dc;
    return true;
}

hgdiobj get_stock_object(int which) {
    return stock(which);
}

hpen create_pen(int style, int width, colorref color) {
    auto* o = new gdi_object{gdi_object::pen};
    // The request is kept as given, because get_logpen reports these numbers and the Qt pen may
    // hold adjusted ones.
    o->pen_def = {style, width, color};
    if (style == ps_null) {
        o->qpen = QPen(Qt::NoPen);
        return o;
    }
    // Indexed by the pen style, so the order must follow the ps_ constants. A style outside the
    // table is drawn solid.
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                          Qt::DashDotDotLine};
    // Negative widths become 0, which Qt draws as a line one pixel wide whatever the scale.
    o->qpen = QPen(qcolor(color), std::max(width, 0),
                   style >= 0 && style < 5 ? styles[style] : Qt::SolidLine);
    return o;
}

hbrush create_solid_brush(colorref color) {
    auto* o = new gdi_object{gdi_object::brush};
    o->qbrush = QBrush(qcolor(color));
    return o;
}

hfont create_font_indirect(const logfont* lf) {
    if (!lf) return nullptr;
    auto* o = new gdi_object{gdi_object::font};
    o->qfont = make_font(*lf);
    return o;
}

hfont create_window_font(hwnd window) {
    auto* o = new gdi_object{gdi_object::font};
    // Set first, so that an unknown window still yields a usable font. The widget's own font is
    // read inside on_ui because Qt widgets belong to the UI thread.
    o->qfont = QApplication::font();
    on_ui([&] {
        if (QWidget* w = widget_of(window)) o->qfont = w->font();
    });
    return o;
}

hfont create_font(int height, int width, int escapement, int orientation, int weight,
                  unsigned italic, unsigned underline, unsigned strike_out, unsigned char_set,
                  unsigned out_precision, unsigned clip_precision, unsigned quality,
                  unsigned pitch_and_family, const char* face) {
    logfont lf;
    lf.height = height;
    lf.width = width;
    lf.escapement = escapement;
    lf.orientation = orientation;
    lf.weight = weight;
    lf.italic = uint8_t(italic);
    lf.underline = uint8_t(underline);
    lf.strike_out = uint8_t(strike_out);
    lf.char_set = uint8_t(char_set);
    lf.out_precision = uint8_t(out_precision);
    lf.clip_precision = uint8_t(clip_precision);
    lf.quality = uint8_t(quality);
    lf.pitch_and_family = uint8_t(pitch_and_family);
    std::snprintf(lf.face_name, sizeof lf.face_name, "%s", face ? face : "");
    return create_font_indirect(&lf);
}

// Returns what was selected before, so that the caller can put it back when done. Null means that
// nothing was replaced, or that the object was a region.
hgdiobj select_object(hdc dc, hgdiobj object) {
    if (!dc || !object) return nullptr;
    if (object->kind == gdi_object::region) {
        // What the host platform answers here is the region's kind, not an object.
        select_clip_rgn(dc, object);
        return nullptr;
    }
    if (object->kind == gdi_object::bitmap) {
        // Bitmaps can be selected into memory contexts alone; for other contexts the call changes
        // nothing.
        if (dc->kind != dc_object::memory) return nullptr;
        hgdiobj previous = dc->bitmap ? dc->bitmap : stock_bitmap();
        // The stock bitmap is stored as null. Selecting back the handle returned by the first call
        // therefore restores the state in which surface_of finds no bitmap.
        dc->bitmap = object == stock_bitmap() ? nullptr : object;
        return previous;
    }
    hgdiobj* slot = object->kind == gdi_object::pen     ? &dc->pen
                    : object->kind == gdi_object::brush ? &dc->brush
                                                        : &dc->font;
    hgdiobj previous = *slot;
    *slot = object;
    // An empty slot is reported as its stock object, so the caller has a real handle to select
    // again later.
    if (!previous)
        previous = stock(object->kind == gdi_object::pen     ? black_pen
                         : object->kind == gdi_object::brush ? white_brush
                                                             : system_font);
    return previous;
}

bool delete_object(hgdiobj object) {
    if (!object) return false;
    // Contexts are not searched for the object, so it must be selected out of them first or they
    // keep a dangling pointer.
    if (!object->stock) delete object;
    return true;
}

colorref get_sys_color(int index) {
    // Read from the application's palette at each call, so a theme change shows up at the next
    // one. An index not listed below gives 0, which is black.
    QPalette pal = ui_available() ? QApplication::palette() : QPalette();
    auto ref = [](const QColor& c) {
        return rgb(unsigned(c.red()), unsigned(c.green()), unsigned(c.blue()));
    };
    switch (index) {
    case color_window:
        return ref(pal.color(QPalette::Base));
    case color_windowtext:
        return ref(pal.color(QPalette::Text));
    case color_highlight:
        return ref(pal.color(QPalette::Highlight));
    case color_highlighttext:
        return ref(pal.color(QPalette::HighlightedText));
    case color_btnface:
        return ref(pal.color(QPalette::Button));
    case color_graytext:
        return ref(pal.color(QPalette::Disabled, QPalette::Text));
    case color_btntext:
        return ref(pal.color(QPalette::ButtonText));
    default:
        return 0;
    }
}

hbrush get_sys_color_brush(int index) {
    // One brush per colour, owned here like the stock objects.
    static gdi_object brushes[32];
    if (index < 0 || index >= 32) return nullptr;
    brushes[index].kind = gdi_object::brush;
    brushes[index].stock = true;
    // The colour is refreshed at each call while the handle stays the same, so a brush kept from
    // an earlier call changes with it.
    brushes[index].qbrush = QBrush(qcolor(get_sys_color(index)));
    return &brushes[index];
}

// Like the setters after it, this returns the value it replaces, so a caller can restore it; a
// null context gives 0.
colorref set_text_color(hdc dc, colorref color) {
    return dc ? std::exchange(dc->text_color, color) : 0;
}
colorref set_bk_color(hdc dc, colorref color) {
    return dc ? std::exchange(dc->bk_color, color) : 0;
}
int set_bk_mode(hdc dc, int mode) {
    return dc ? std::exchange(dc->bk_mode, mode) : 0;
}
unsigned set_text_align(hdc dc, unsigned align) {
    return dc ? std::exchange(dc->text_align, align) : 0;
}

bool fill_rect(hdc dc, const rect* r, hbrush brush) {
    if (!r || !brush) return false;
    return draw(dc, [&](QPainter& p) {
        p.fillRect(QRect(r->left, r->top, r->width(), r->height()), brush->qbrush);
    });
}

// Right and bottom lie outside the figure, while Qt's one-pixel outline reaches one pixel past the
// rectangle's size. From 0 to 10 a rectangle 9 wide is passed, and the outline covers pixels 0 to
// 9.
bool rectangle(hdc dc, int left, int top, int right, int bottom) {
    return draw(
        dc, [&](QPainter& p) { p.drawRect(QRect(left, top, right - left - 1, bottom - top - 1)); });
}

bool move_to(hdc dc, int x, int y, point* previous) {
    if (!dc) return false;
    if (previous) *previous = {dc->position.x(), dc->position.y()};
    dc->position = QPoint(x, y);
    return true;
}

bool line_to(hdc dc, int x, int y) {
    bool ok = draw(dc, [&](QPainter& p) { p.drawLine(dc->position, QPoint(x, y)); });
    // The position moves even when the drawing was refused, so a chain of calls keeps its
    // geometry.
    if (dc) dc->position = QPoint(x, y);
    return ok;
}

// The length counts bytes of UTF-8, not characters, and y is the top of the text; the ascent is
// added to reach the baseline that Qt draws from.
bool text_out(hdc dc, int x, int y, const char* text, int length) {
    if (!text || length < 0) return false;
    QString s = QString::fromUtf8(text, length);
    return draw(dc, [&](QPainter& p) {
        QFontMetrics fm(p.font());
        if (dc->bk_mode == bk_opaque)
            p.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), qcolor(dc->bk_color));
        // apply() left the line pen in the painter, and Qt draws text with the pen, so the text
        // colour has to replace it here.
        p.setPen(qcolor(dc->text_color));
        p.drawText(x, y + fm.ascent(), s);
    });
}

// The characters of UTF-8 text: its bytes less the continuation bytes.
static int utf8_characters(const char* text, int length) {
    int n = 0;
    // A continuation byte has 10 as its top bits. For the two bytes 0xC3 0xA9 the first is counted
    // and the second is not, giving one character.
    for (int i = 0; i < length; ++i)
        n += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    return n;
}

bool ext_text_out(hdc dc, int x, int y, const char* text, int length, const int* dx) {
    if (!text || !dx || length < 0) return false;
    return draw(dc, [&](QPainter& p) {
        QFontMetrics fm(p.font());
        int width = 0;
        // dx needs one entry per character, not per byte. The sum of the advances, rather than the
        // font's own widths, decides how far the background reaches.
        for (int i = 0, n = utf8_characters(text, length); i < n; ++i)
            width += dx[i];
        if (dc->bk_mode == bk_opaque) p.fillRect(QRect(x, y, width, fm.height()), qcolor(dc->bk_color));
        p.setPen(qcolor(dc->text_color));
        // One cell per character of the UTF-8 text.
        const QString s = QString::fromUtf8(text, length);
        // Each character is placed by the advances before it: x = 100 with dx {8, 8, 10} draws at
        // 100, 108 and 116.
        int i = 0, at = x;
        for (auto c = s.cbegin(); c != s.cend(); at += dx[i], ++i) {
            // A character outside the basic plane takes two QChars; both are drawn together and
            // use up one advance.
            const int units = c->isHighSurrogate() && c + 1 != s.cend() ? 2 : 1;
            p.drawText(at, y + fm.ascent(), QString(c, units));
            c += units;
        }
    });
}

bool get_text_metrics(hdc dc, text_metrics* tm) {
    if (!dc || !tm) return false;
    const QFont& f = current(dc, gdi_object::font).qfont;
    QFontMetrics fm(f);
    tm->ascent = fm.ascent();
    tm->descent = fm.descent();
    tm->height = fm.ascent() + fm.descent();
    // The part of the cell beyond the em size: ascent 12 and descent 3 with a 13-pixel font give
    // 2.
    tm->internal_leading = std::max(0, tm->height - f.pixelSize());
    tm->external_leading = fm.leading();
    tm->ave_char_width = fm.averageCharWidth();
    tm->max_char_width = fm.maxWidth();
    tm->weight = f.weight();
    return true;
}

// Measures with the selected font without opening a painter, so it works on a printer before
// start_doc. The length counts bytes, and either result pointer may be null.
bool get_text_extent(hdc dc, const char* text, int length, int32_t* cx, int32_t* cy) {
    if (!dc || !text || length < 0) return false;
    QFontMetrics fm(current(dc, gdi_object::font).qfont);
    if (cx) *cx = fm.horizontalAdvance(QString::fromUtf8(text, length));
    if (cy) *cy = fm.ascent() + fm.descent();
    return true;
}

hicon load_icon(hinstance instance, res_id name) {
    // Null when no template has that name. Otherwise the icon is a new object that the caller
    // frees with destroy_icon.
    const image_template* t = find_icon_template(instance, name);
    if (!t) return nullptr;
    return new icon_object{image_from_template(*t)};
}

bool draw_icon(hdc dc, int x, int y, hicon icon) {
    if (!icon) return false;
    return draw(dc, [&](QPainter& p) { p.drawImage(x, y, icon->image); });
}

bool destroy_icon(hicon icon) {
    delete icon;
    return icon != nullptr;
}

int get_device_caps(hdc dc, int index) {
    if (!dc) return 0;
    // Values given to set_device_caps come first for any kind of context, ahead of the device and
    // the emulated display.
    if (auto set = dc->caps.find(index); set != dc->caps.end()) return set->second;
    // Answered before display_cap is asked, so an emulated display cannot change the kind of
    // device reported.
    if (index == technology) return dc->kind == dc_object::printer ? dt_rasprinter : dt_rasdisplay;
    if (dc->kind == dc_object::printer) {
        QPagedPaintDevice* d = dc->device.get();
        int dpi = d->logicalDpiX();
        QPageLayout layout = d->pageLayout();
        // The full rectangle is the sheet and the paint rectangle the part inside the margins,
        // both in pixels at the device's resolution. The physical offsets are where the second
        // starts within the first.
        QRect full = layout.fullRectPixels(dpi);
        QRect paint = layout.paintRectPixels(dpi);
        switch (index) {
        case horzsize:
            return d->widthMM();
        case vertsize:
            return d->heightMM();
        case horzres:
            return paint.width();
        case vertres:
            return paint.height();
        case bitspixel:
            return 24;
        case planes:
            return 1;
        case numcolors:
            return -1;
        case logpixelsx:
            return dpi;
        case logpixelsy:
            return d->logicalDpiY();
        case physicalwidth:
            return full.width();
        case physicalheight:
            return full.height();
        case physicaloffsetx:
            return paint.left();
        case physicaloffsety:
            return paint.top();
        case technology:
            return dt_rasprinter;
        default:
            return 0;
        }
    }
    if (int emulated = 0; detail::display_cap(index, &emulated)) return emulated;
    int w = get_system_metrics(sm_cxscreen), h = get_system_metrics(sm_cyscreen);
    switch (index) {
    case horzsize:
        // The screen is taken to have 96 dots per inch, in line with the answer for logpixelsx:
        // 1024 pixels give 271 mm after rounding.
        return int(w * 25.4 / 96 + 0.5);
    case vertsize:
        return int(h * 25.4 / 96 + 0.5);
    case horzres:
        return w;
    case vertres:
        return h;
    case bitspixel:
        return 32;
    case planes:
        return 1;
    case numcolors:
        return -1;
    case logpixelsx:
    case logpixelsy:
        return 96;
    case technology:
        return dt_rasdisplay;
    default:
        return 0;
    }
}

int get_system_metrics(int index) {
    // Without a user interface there is no screen to ask, and 1024 by 768 is answered instead.
    QScreen* s = screen();
    switch (index) {
    case sm_cxscreen:
        return s ? s->geometry().width() : 1024;
    case sm_cyscreen:
        return s ? s->geometry().height() : 768;
    case sm_cxicon:
    case sm_cyicon:
        return 32;
    default:
        return 0;
    }
}

hdc create_printer_dc(const char* pdf_path) {
    if (!pdf_path || !*pdf_path) return nullptr;
    auto writer = std::make_unique<QPdfWriter>(QString::fromUtf8(pdf_path));
    writer->setResolution(300);
    writer->setPageSize(QPageSize(QPageSize::A4));
    // With no margins the printable area is the whole sheet, so the physical offsets come out as 0
    // and drawing starts at the paper's edge.
    writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    return make_printer_dc(std::move(writer), pdf_path);
}

int set_abort_proc(hdc dc, abort_proc proc) {
    if (!dc || dc->kind != dc_object::printer) return sp_error;
    dc->abort = proc;
    return 1;
}

int start_doc(hdc dc, const doc_info* info) {
    // A second start while a document is open is refused, since it would replace the painter in
    // use.
    if (!dc || dc->kind != dc_object::printer || dc->in_doc) return sp_error;
    if (auto* pdf = dynamic_cast<QPdfWriter*>(dc->device.get()); pdf && info && info->doc_name)
        pdf->setTitle(QString::fromUtf8(info->doc_name));
    dc->doc_painter = std::make_unique<QPainter>();
    // begin() fails when the output cannot be opened. The painter is dropped and in_doc stays
    // false, so later page and drawing calls are refused too.
    if (!dc->doc_painter->begin(dc->device.get())) {
        dc->doc_painter.reset();
        return sp_error;
    }
    dc->in_doc = true;
    dc->first_page = true;
    return 1;
}

int start_page(hdc dc) {
    if (!dc || !dc->in_doc) return sp_error;
    // The device already has its first page open after begin(). Three calls to start_page
    // therefore make two page breaks, and no blank sheet comes first.
    if (!dc->first_page) dc->device->newPage();
    dc->first_page = false;
    return 1;
}

int end_page(hdc dc) {
    if (!dc || !dc->in_doc) return sp_error;
    // The abort procedure is asked once at the end of each page; 0 from it cancels the whole job.
    // The page break itself is left to the next start_page, so the last page is not followed by an
    // empty one.
    if (dc->abort && dc->abort(dc, 0) == 0) {
        abort_doc(dc);
        return sp_appabort;
    }
    return 1;
}

int end_doc(hdc dc) {
    if (!dc || !dc->in_doc) return sp_error;
    // Ending the painter is what completes the output, so it comes before the painter is released.
    dc->doc_painter->end();
    dc->doc_painter.reset();
    dc->in_doc = false;
    return 1;
}

int abort_doc(hdc dc) {
    if (!dc || !dc->in_doc) return sp_error;
    // The painter is ended first so that the device is done with the file when it is removed.
    dc->doc_painter->end();
    dc->doc_painter.reset();
    dc->in_doc = false;
    if (!dc->output_path.empty()) QFile::remove(QString::fromUtf8(dc->output_path.c_str()));
    return 1;
}

// Memory contexts and bitmaps.

hdc create_compatible_dc(hdc) {
    auto* dc = new dc_object;
    dc->kind = dc_object::memory;
    return dc;
}

// The context is ignored: the bitmap is always a 32-bit one filled with white, even for a
// monochrome context.
hbitmap create_compatible_bitmap(hdc, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    auto* o = new gdi_object{gdi_object::bitmap};
    o->image = QImage(width, height, QImage::Format_RGB32);
    o->image.fill(Qt::white);
    return o;
}

hbitmap create_mono_bitmap(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    // Kept as black and white 32-bit pixels, so that painters draw on it.
    auto* o = new gdi_object{gdi_object::bitmap};
    o->image = QImage(width, height, QImage::Format_RGB32);
    o->image.fill(Qt::white);
    o->bits_pixel = 1;
    return o;
}

bool get_bitmap_info(hbitmap bitmap, bitmap_info* info) {
    if (!bitmap || bitmap->kind != gdi_object::bitmap || !info) return false;
    info->width = bitmap->image.width();
    info->height = bitmap->image.height();
    info->bits_pixel = bitmap->bits_pixel;
    return true;
}

hbitmap create_rgb_bitmap(int width, int height, const colorref* pixels) {
    if (width <= 0 || height <= 0 || !pixels) return nullptr;
    auto* o = new gdi_object{gdi_object::bitmap};
    o->image = QImage(width, height, QImage::Format_RGB32);
    // The pixels come row by row from the top without padding, so the array must hold width *
    // height entries.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            o->image.setPixelColor(x, y, qcolor(pixels[size_t(y) * width + x]));
    return o;
}

bool get_bitmap_indexed8(hbitmap bitmap, std::vector<uint8_t>* rows, std::vector<colorref>* table) {
    if (!bitmap || bitmap->kind != gdi_object::bitmap || !rows || !table) return false;
    QImage indexed = bitmap->image.convertToFormat(QImage::Format_Indexed8,
                                                   Qt::ThresholdDither | Qt::AvoidDither);
    int w = indexed.width(), h = indexed.height();
    // Rows are padded to a multiple of four bytes: a width of 5 gives (40 + 31) / 32 = 2 words, so
    // 8 bytes. The padding stays 0.
    size_t stride = size_t((8 * w + 31) / 32 * 4);
    rows->assign(stride * size_t(h), 0);
    // Rows are stored bottom up, as device-independent bitmaps have them: with a height of 3, row
    // 0 goes to offset 2 * stride.
    for (int y = 0; y < h; ++y)
        std::memcpy(rows->data() + stride * size_t(h - 1 - y), indexed.constScanLine(y), size_t(w));
    table->clear();
    for (QRgb c : indexed.colorTable())
        table->push_back(rgb(unsigned(qRed(c)), unsigned(qGreen(c)), unsigned(qBlue(c))));
    return true;
}

namespace {

QImage* surface_of(hdc dc) {
    // Null for windows, printers and memory contexts without a selected bitmap. Reading pixels,
    // copying from a context and saving it all depend on this result.
    if (!dc || dc->kind != dc_object::memory) return nullptr;
    return dc->bitmap ? &dc->bitmap->image : nullptr;
}

} // namespace

namespace {

bool is_mono(hdc dc) {
    return dc && dc->bitmap && dc->bitmap->bits_pixel == 1;
}

// The source pixels as the destination takes them. Colour to monochrome:
// pixels of the source's background colour become white (1), all others
// black (0). Monochrome to colour: white becomes the destination's
// background colour, black its text colour.
QImage converted_for(hdc dest, hdc source, QImage part) {
    part = part.convertToFormat(QImage::Format_RGB32);
    const bool from_mono = is_mono(source), to_mono = is_mono(dest);
    // Two contexts of the same sort need no mapping. A window or printer has no bitmap and so
    // counts as colour.
    if (from_mono == to_mono) return part;
    const QRgb key = qcolor(source->bk_color).rgb();
    const QRgb one = to_mono ? qRgb(255, 255, 255) : qcolor(dest->bk_color).rgb();
    const QRgb zero = to_mono ? qRgb(0, 0, 0) : qcolor(dest->text_color).rgb();
    for (int y = 0; y < part.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(part.scanLine(y));
        for (int x = 0; x < part.width(); ++x) {
            // The top byte is forced on both sides so that colours alone are compared. In the
            // other direction a pixel counts as white from a grey value of 128 up.
            const bool set = to_mono ? (row[x] | 0xFF000000u) == (key | 0xFF000000u)
                                     : qGray(row[x]) >= 128;
            row[x] = set ? one : zero;
        }
    }
    return part;
}

} // namespace

bool bit_blt(hdc dest, int x, int y, int width, int height, hdc source, int sx, int sy,
             uint32_t rop) {
    QImage* from = surface_of(source);
    if (!from) return false;
    // copy() detaches the pixels from the source, so source and destination may be the same
    // context with overlapping areas.
    QImage part = converted_for(dest, source, from->copy(sx, sy, width, height));
    if (rop == notsrccopy) part.invertPixels();
    return draw(dest, [&](QPainter& p) {
        // The mode is set after apply() and so overrides the context's own. Any other code keeps
        // the mode that apply() chose.
        if (rop == srcand)
            p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        else if (rop == srcpaint)
            p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
        p.drawImage(x, y, part);
    });
}

bool stretch_blt(hdc dest, int x, int y, int width, int height, hdc source, int sx, int sy,
                 int swidth, int sheight, uint32_t rop) {
    QImage* from = surface_of(source);
    if (!from || width == 0 || height == 0 || swidth <= 0 || sheight <= 0) return false;
    QImage part = converted_for(dest, source, from->copy(sx, sy, swidth, sheight));
    if (rop == notsrccopy) part.invertPixels();
    // Fast scaling repeats or drops pixels without blending, so a two-colour image keeps its two
    // colours. Negative sizes mirror the image; the scaling itself needs their absolute values.
    part = part.scaled(std::abs(width), std::abs(height), Qt::IgnoreAspectRatio,
                       Qt::FastTransformation)
               .mirrored(width < 0, height < 0);
    return draw(dest, [&](QPainter& p) {
        if (rop == srcand)
            p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        else if (rop == srcpaint)
            p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
        // With a negative size the area lies before the given point: x = 100 and width = -40 put
        // the mirrored image at 60.
        p.drawImage(std::min(x, x + width), std::min(y, y + height), part);
    });
}

bool pat_blt(hdc dc, int x, int y, int width, int height, uint32_t rop) {
    if (rop != whiteness && rop != blackness) return false;
    return draw(dc, [&](QPainter& p) {
        p.fillRect(QRect(x, y, width, height), rop == whiteness ? Qt::white : Qt::black);
    });
}

namespace detail {

bool paint_on(hdc dc, const std::function<void(QPainter&)>& f) {
    return draw(dc, f);
}

QImage* memory_surface(hdc dc) {
    return surface_of(dc);
}

// Returned by reference so that the caller can replace the context's palette through it; the
// context must not be null.
palette_object*& dc_palette(hdc dc) {
    return dc->palette;
}

} // namespace detail

colorref set_pixel(hdc dc, int x, int y, colorref color) {
    QImage* image = surface_of(dc);
    // On a selected bitmap the pixel is written straight into the image, past the clip and the
    // drawing mode. A point outside it changes nothing and gives 0xFFFFFFFF.
    if (image) {
        if (!image->valid(x, y)) return 0xFFFFFFFFu;
        image->setPixelColor(x, y, qcolor(color));
        return color;
    }
    draw(dc, [&](QPainter& p) { p.fillRect(x, y, 1, 1, qcolor(color)); });
    return color;
}

colorref get_pixel(hdc dc, int x, int y) {
    QImage* image = surface_of(dc);
    // Window and printer contexts have no readable surface here, so they give the same 0xFFFFFFFF
    // as a point outside the bitmap.
    if (!image || !image->valid(x, y)) return 0xFFFFFFFFu;
    QColor c = image->pixelColor(x, y);
    return rgb(unsigned(c.red()), unsigned(c.green()), unsigned(c.blue()));
}

bool save_dc_png(hdc dc, const char* path) {
    QImage* image = surface_of(dc);
    return image && path && image->save(QString::fromUtf8(path), "PNG");
}

namespace {

QPolygon polygon_of(const point* points, int count) {
    QPolygon poly;
    poly.reserve(count);
    for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
    return poly;
}

} // namespace

bool polyline(hdc dc, const point* points, int count) {
    if (!points || count < 2) return false;
    bool ok = draw(dc, [&](QPainter& p) {
        // Each segment leaves out its end point, as the platform's lines do.
        for (int i = 0; i + 1 < count; ++i) {
            QPoint a(points[i].x, points[i].y), b(points[i + 1].x, points[i + 1].y);
            // A segment between equal points has no direction to shorten along, so it is passed
            // over.
            if (a == b) continue;
            if (p.pen().widthF() <= 1 && p.pen().style() == Qt::SolidLine) {
                // The line is pulled back by one pixel along its length: from (0,0) to (10,0) it
                // ends at 0.9 of the way, at (9,0). The inner max keeps a short segment from being
                // pulled back past its start.
                QLineF line(a, b);
                QPointF back = line.pointAt(1.0 - 1.0 / std::max(1.0, line.length()));
                p.drawLine(QLineF(a, back));
            } else {
                p.drawLine(a, b);
            }
        }
    });
    // The last point becomes the current position, so a following line_to goes on from there; a
    // refused drawing leaves it alone.
    if (ok) dc->position = QPoint(points[count - 1].x, points[count - 1].y);
    return ok;
}

bool polygon(hdc dc, const point* points, int count) {
    if (!points || count < 2) return false;
    return draw(dc, [&](QPainter& p) { p.drawPolygon(polygon_of(points, count)); });
}

bool ellipse(hdc dc, int left, int top, int right, int bottom) {
    return draw(dc, [&](QPainter& p) {
        p.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
    });
}

bool pie(hdc dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
    return draw(dc, [&](QPainter& p) {
        QRectF box(left, top, right - left - 1, bottom - top - 1);
        QPointF c = box.center();
        // Angles counterclockwise on the screen, from the radial points.
        double a1 = std::atan2(c.y() - y1, x1 - c.x()) * 180 / M_PI;
        double a2 = std::atan2(c.y() - y2, x2 - c.x()) * 180 / M_PI;
        // The sweep runs counterclockwise from the first radial to the second: 90 to 0 degrees
        // gives -90 and becomes 270. Equal angles become 360, the whole ellipse.
        double span = a2 - a1;
        while (span <= 0) span += 360;
        // Qt takes angles in sixteenths of a degree, so 90 degrees are passed as 1440.
        p.drawPie(box, int(std::lround(a1 * 16)), int(std::lround(span * 16)));
    });
}

hgdiobj get_current_object(hdc dc, int kind) {
    if (!dc) return nullptr;
    switch (kind) {
    case obj_pen:
        // current() falls back to the stock object, so a valid context gives a handle even when no
        // pen was selected.
        return const_cast<gdi_object*>(&current(dc, gdi_object::pen));
    case obj_brush:
        return const_cast<gdi_object*>(&current(dc, gdi_object::brush));
    case obj_font:
        return const_cast<gdi_object*>(&current(dc, gdi_object::font));
    case obj_bitmap:
        return dc->bitmap ? dc->bitmap : stock_bitmap();
    default:
        return nullptr;
    }
}

bool get_logpen(hpen pen, logpen* out) {
    if (!pen || pen->kind != gdi_object::pen || !out) return false;
    // Stock pens are made without a pen_def, so their description is rebuilt from the Qt pen, with
    // width 0.
    if (pen->stock) {
        *out = {pen->qpen.style() == Qt::NoPen ? int(ps_null) : int(ps_solid), 0,
                rgb(unsigned(pen->qpen.color().red()), unsigned(pen->qpen.color().green()),
                    unsigned(pen->qpen.color().blue()))};
        return true;
    }
    *out = pen->pen_def;
    return true;
}

int set_rop2(hdc dc, int mode) {
    return dc ? std::exchange(dc->rop2, mode) : 0;
}
int get_rop2(hdc dc) {
    return dc ? dc->rop2 : 0;
}

int set_map_mode(hdc dc, int mode) {
    // Drawing does not look at the mode, as apply() leaves it out; dp_to_lp and lp_to_dp use it to
    // convert points.
    return dc ? std::exchange(dc->map_mode, mode) : 0;
}
int get_map_mode(hdc dc) {
    return dc ? dc->map_mode : 0;
}

namespace {

// Device pixels per 0.01 mm, from the context's resolution.
double pixels_per_himetric(hdc dc, int axis) {
    int dpi = get_device_caps(dc, axis == 0 ? logpixelsx : logpixelsy);
    // There are 2540 hundredths of a millimetre in an inch. A resolution of 0 or less is replaced
    // by 96, which keeps the divisions in dp_to_lp valid.
    return (dpi > 0 ? dpi : 96) / 2540.0;
}

} // namespace

bool dp_to_lp(hdc dc, point* points, int count) {
    if (!dc || !points) return false;
    // In any other mode the points stay as they are and the call still succeeds.
    if (dc->map_mode != mm_himetric) return true;
    for (int i = 0; i < count; ++i) {
        points[i].x = int(std::lround(points[i].x / pixels_per_himetric(dc, 0)));
        // Logical y grows upwards and device y downwards, hence the sign: at 96 dots per inch the
        // device point (96, 96) becomes (2540, -2540).
        points[i].y = int(std::lround(-points[i].y / pixels_per_himetric(dc, 1)));
    }
    return true;
}

bool lp_to_dp(hdc dc, point* points, int count) {
    if (!dc || !points) return false;
    if (dc->map_mode != mm_himetric) return true;
    for (int i = 0; i < count; ++i) {
        // Undoes dp_to_lp up to rounding: at 96 dots per inch (2540, -2540) gives (96, 96).
        points[i].x = int(std::lround(points[i].x * pixels_per_himetric(dc, 0)));
        points[i].y = int(std::lround(-points[i].y * pixels_per_himetric(dc, 1)));
    }
    return true;
}

int get_clip_box(hdc dc, rect* box) {
    if (!dc || !box) return 0;
    if (QImage* image = surface_of(dc)) {
        *box = {0, 0, image->width(), image->height()};
        return 2;
    }
    *box = {0, 0, get_device_caps(dc, horzres), get_device_caps(dc, vertres)};
    return 2;
}

bool set_clip_rect(hdc dc, const rect* r) {
    if (!dc) return false;
    // Right and bottom are outside the clip, so their distance from left and top is the size. A
    // null rectangle removes the clip.
    if (r)
        dc->clip = QRegion(QRect(r->left, r->top, r->right - r->left, r->bottom - r->top));
    else
        dc->clip.reset();
    return true;
}

bool get_clip_rect(hdc dc, rect* r) {
    if (!dc || !dc->clip) return false;
    const QRect box = dc->clip->boundingRect();
    // Built from the width and height because QRect::right() names the last pixel inside, one less
    // than the edge wanted here. A clip of several parts is reported by its bounding box.
    if (r) *r = rect{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
    return true;
}

void set_device_caps(hdc dc, int index, int value) {
    if (dc) dc->caps[index] = value;
}

// Regions.

namespace {

int region_kind(const QRegion& r) {
    if (r.isEmpty()) return nullregion;
    return r.rectCount() == 1 ? simpleregion : complexregion;
}

} // namespace

hrgn create_polygon_rgn(const point* points, int count, int fill_mode) {
    if (!points || count < 2) return nullptr;
    auto* o = new gdi_object{gdi_object::region};
    // Any fill mode other than winding uses the odd-even rule, which leaves holes where the
    // outline overlaps itself.
    o->area = QRegion(polygon_of(points, count),
                      fill_mode == winding ? Qt::WindingFill : Qt::OddEvenFill);
    return o;
}

int select_clip_rgn(hdc dc, hrgn region) {
    if (!dc) return rgn_error;
    if (!region) {
        dc->clip.reset();
        return simpleregion;
    }
    if (region->kind != gdi_object::region) return rgn_error;
    // The area is copied, so the region may be deleted afterwards without changing the clip.
    dc->clip = region->area;
    return region_kind(region->area);
}

bool fill_rgn(hdc dc, hrgn region, hbrush brush) {
    if (!region || region->kind != gdi_object::region || !brush || brush->kind != gdi_object::brush)
        return false;
    return draw(dc, [&](QPainter& p) {
        // A region is a set of rectangles, filled one after the other; no outline is drawn,
        // whatever pen is selected.
        for (const QRect& r : region->area) p.fillRect(r, brush->qbrush);
    });
}

int set_stretch_blt_mode(hdc dc, int mode) {
    return dc ? std::exchange(dc->stretch_mode, mode) : 0;
}
int get_stretch_blt_mode(hdc dc) {
    return dc ? dc->stretch_mode : 0;
}

} // namespace plat
