#include "FontCoverage.h"

#include <QList>
#include <QStringView>

#include <fontconfig/fontconfig.h>

namespace FontCoverage {
namespace {

// The characters of every installed font, joined once per process: the
// font configuration's cache makes this a matter of milliseconds.
class Installed
{
public:
    Installed()
    {
        FcConfig* config = FcConfigGetCurrent();
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_CHARSET, nullptr);
        FcFontSet* fonts = config ? FcFontList(config, pattern, objects) : nullptr;
        if (fonts) {
            for (int i = 0; i < fonts->nfont; ++i) {
                FcCharSet* charset = nullptr;
                if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &charset) ==
                        FcResultMatch &&
                    charset)
                    FcCharSetMerge(m_all, charset, nullptr);
            }
            FcFontSetDestroy(fonts);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        // Without any font information every character is left to the layout.
        m_known = FcCharSetCount(m_all) > 0;
    }
    ~Installed() { FcCharSetDestroy(m_all); }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;

    bool has(char32_t ucs4) const { return !m_known || FcCharSetHasChar(m_all, ucs4); }

private:
    FcCharSet* m_all = FcCharSetCreate();
    bool m_known = false;
};

const Installed& installed()
{
    static const Installed fonts;
    return fonts;
}

// Characters the layout handles without a glyph of their own.
bool needsNoGlyph(char32_t ucs4)
{
    return ucs4 < 0x20 || (ucs4 >= 0x7F && ucs4 < 0xA0) ||
           QChar::category(ucs4) == QChar::Other_Format ||
           QChar::category(ucs4) == QChar::Separator_Space;
}

} // namespace

bool hasGlyph(char32_t ucs4)
{
    return needsNoGlyph(ucs4) || installed().has(ucs4);
}

QString drawable(const QString& text)
{
    // Plain ASCII is in every font: the common case costs one pass.
    bool plain = true;
    for (QChar ch : text)
        plain = plain && ch.unicode() < 0x80;
    if (plain)
        return text;
    const char32_t square = hasGlyph(0x25A1) ? 0x25A1 : U'?';
    QString out;
    out.reserve(text.size());
    for (const char32_t ucs4 : QStringView(text).toUcs4()) {
        const char32_t shown = hasGlyph(ucs4) ? ucs4 : square;
        out += QString::fromUcs4(&shown, 1);
    }
    return out;
}

} // namespace FontCoverage
