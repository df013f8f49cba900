// platform/qt/font_map.cpp
#include "platform/qt/font_map.h"

#include <QFontMetrics>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/codec.h"
#include "platform/gdi.h"

namespace platform::qt {

namespace {

// Turns a LOGFONT into a QFont whose size follows the GDI height rules. make_font looks the
// request up in a cache, keyed by the bytes of a tidied copy, and on a miss calls build, which
// picks the families through mapped_family and the face table, then sets style, size and stretch
// in that order. The table and the cache are static and live as long as the process; a mutex
// guards the cache, while the table is only read once it is built.
const QString kSansJp = QStringLiteral("Noto Sans CJK JP");
const QString kMonoJp = QStringLiteral("Noto Sans Mono CJK JP");
const QString kSerifJp = QStringLiteral("Noto Serif CJK JP");
const QString kSans = QStringLiteral("DejaVu Sans");
const QString kMono = QStringLiteral("DejaVu Sans Mono");
const QString kSerif = QStringLiteral("DejaVu Serif");

// Fonts larger than this are drawn at this size: glyph caches of larger
// sizes cost more memory than any page needs.
constexpr int kMaxPixelSize = 8192;
// Used when lfHeight is 0. Being positive, it is treated as a cell height and goes through the
// measuring branch of build.
constexpr int kDefaultCellHeight = 16;

// Table keys and looked-up names both pass through here, which is what makes them comparable.
// simplified() also trims the name and reduces runs of white space to one space.
QString folded(const QString& face) {
    // Full-width Latin letters and half-width katakana fold to their usual
    // forms ("ＭＳ Ｐゴシック" and "MS Pｺﾞｼｯｸ" are both "ms pゴシック").
    return face.normalized(QString::NormalizationForm_KC).toCaseFolded().simplified();
}

const std::map<QString, QString>& table() {
    // Built on the first call. The language makes this initialisation thread-safe, so later reads
    // need no lock.
    static const std::map<QString, QString> faces = [] {
        std::map<QString, QString> m;
        const auto add = [&m](const char8_t* face, const QString& family) { m[folded(QString::fromUtf8(face))] = family; };
        add(u8"MS ゴシック", kMonoJp);
        add(u8"MS Gothic", kMonoJp);
        // The full-width hyphen folds to a plain one, so either spelling finds this entry.
        add(u8"Osaka－等幅", kMonoJp);
        add(u8"MS 明朝", kSerifJp);
        add(u8"MS Mincho", kSerifJp);
        add(u8"MS Pゴシック", kSansJp);
        add(u8"MS PGothic", kSansJp);
        add(u8"MS UI Gothic", kSansJp);
        add(u8"メイリオ", kSansJp);
        add(u8"Meiryo", kSansJp);
        add(u8"Meiryo UI", kSansJp);
        add(u8"Yu Gothic", kSansJp);
        add(u8"游ゴシック", kSansJp);
        add(u8"MS P明朝", kSerifJp);
        add(u8"MS PMincho", kSerifJp);
        add(u8"Arial", kSans);
        add(u8"Helvetica", kSans);
        add(u8"MS Sans Serif", kSans);
        add(u8"Microsoft Sans Serif", kSans);
        add(u8"Tahoma", kSans);
        add(u8"Verdana", kSans);
        add(u8"Segoe UI", kSans);
        add(u8"System", kSans);
        add(u8"Courier", kMono);
        add(u8"Courier New", kMono);
        add(u8"Consolas", kMono);
        add(u8"Lucida Console", kMono);
        add(u8"Terminal", kMono);
        add(u8"FixedSys", kMono);
        add(u8"Times New Roman", kSerif);
        add(u8"MS Serif", kSerif);
        return m;
    }();
    return faces;
}

// strnlen bounds the read, because a name that fills the whole array has no terminator.
QString face_of(const LOGFONT& font) {
    const std::size_t n = strnlen(font.lfFaceName, LF_FACESIZE);
    return QString::fromStdString(platform::codec::to_utf8(std::string_view(font.lfFaceName, n)));
}

// The low two bits hold the pitch and the high four the family; either one is enough, so FF_MODERN
// with a variable pitch still counts as fixed.
bool wants_fixed_pitch(const LOGFONT& font) {
    return (font.lfPitchAndFamily & 0x03) == FIXED_PITCH || (font.lfPitchAndFamily & 0xF0) == FF_MODERN;
}

QFont build(const LOGFONT& font) {
    const QString face = face_of(font);
    QString family = mapped_family(face);
    QStringList families;
    if (!family.isEmpty()) {
        families << family;
    } else if (!face.isEmpty()) {
        families << face;  // perhaps installed under its own name
    }
    // A face that maps to a mono family counts as fixed even when the request leaves its pitch
    // bits unset.
    const bool fixed = wants_fixed_pitch(font) || family == kMonoJp || family == kMono;
    // The Japanese fallback comes after the chosen family, so that family wins where it has the
    // glyph. With an empty face name this is the only entry.
    families << (fixed ? kMonoJp : kSansJp);
    QFont f;
    f.setFamilies(families);
    f.setStyleHint(fixed ? QFont::TypeWriter : QFont::SansSerif);
    f.setFixedPitch(fixed);
    // FW_DONTCARE is 0, below the range Qt accepts, so it becomes normal weight before the clamp.
    const LONG weight = font.lfWeight == FW_DONTCARE ? FW_NORMAL : std::clamp<LONG>(font.lfWeight, 1, 1000);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setItalic(font.lfItalic != 0);
    f.setUnderline(font.lfUnderline != 0);
    f.setStrikeOut(font.lfStrikeOut != 0);
    f.setKerning(false);
    if (font.lfQuality == NONANTIALIASED_QUALITY) {
        f.setStyleStrategy(QFont::NoAntialias);
    }
    // Widened before the sign change below, since negating the lowest LONG would overflow.
    const long long height = font.lfHeight == 0 ? kDefaultCellHeight : font.lfHeight;
    if (height < 0) {
        f.setPixelSize(static_cast<int>(std::clamp<long long>(-height, 1, kMaxPixelSize)));
    } else {
        // A cell height: scale the pixel size by how the face fills its cell.
        const int cell = static_cast<int>(std::clamp<long long>(height, 1, kMaxPixelSize));
        // The cell height serves as a trial pixel size; the font is then measured and scaled by
        // the ratio. For a cell of 20 that measures 24, (20 * 20 + 12) / 24 gives 17; adding half
        // the divisor rounds to nearest.
        f.setPixelSize(cell);
        const int measured = QFontMetrics(f).height();
        if (measured > 0 && measured != cell) {
            f.setPixelSize(std::max(1, static_cast<int>((static_cast<long long>(cell) * cell + measured / 2) / measured)));
        }
    }
    // Must follow the sizing, because the average width depends on it. Stretch is a percentage: a
    // width of 12 against an average of 8 gives 150. Zero or a negative width keeps the natural
    // proportions.
    if (font.lfWidth > 0) {
        const int average = QFontMetrics(f).averageCharWidth();
        if (average > 0) {
            f.setStretch(static_cast<int>(std::clamp<long long>(font.lfWidth * 100LL / average, 1, 4000)));
        }
    }
    return f;
}

}  // namespace

QString mapped_family(const QString& face) {
    const auto it = table().find(folded(face));
    return it != table().end() ? it->second : QString();
}

QFont make_font(const LOGFONT& font) {
    // Drawing asks for the same few fonts over and over; QFont is cheap to
    // copy, measuring a cell height is not.
    static std::mutex mutex;
    static std::map<std::string, QFont> cache;
    LOGFONT canonical = font;
    const std::size_t n = strnlen(canonical.lfFaceName, LF_FACESIZE - 1);
    // Bytes left over after the terminator would make different keys of the same font. As n is at
    // most LF_FACESIZE - 1, at least one zero byte remains at the end.
    std::memset(canonical.lfFaceName + n, 0, LF_FACESIZE - n);
    std::string key(reinterpret_cast<const char*>(&canonical), sizeof canonical);
    // Held while a missing font is built too, so threads asking for the same font do not both
    // measure it.
    std::lock_guard<std::mutex> guard(mutex);
    if (auto it = cache.find(key); it != cache.end()) {
        return it->second;
    }
    // The cache is emptied whole rather than entry by entry, so it holds at most 513 fonts.
    if (cache.size() > 512) {
        cache.clear();
    }
    // The result is copied out while the lock is still held, so a later clear() cannot affect it.
    return cache.emplace(std::move(key), build(canonical)).first->second;
}

}  // namespace platform::qt
