// Font resolution with fontconfig and glyph rendering with FreeType.
#include "platform/gui/FontEngine.h"

#include "platform/gui/Display.h"
#include "platform/gui/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H

// One opened FreeType face, kept in the engine's face map under its file and index and shared by
// every instance that uses it; instances draw from it through their own size objects.
struct CFontFace {
    FT_Face m_face = nullptr;
};

namespace {

// Limits that keep a hostile or mistaken LOGFONT from asking for absurd work.
constexpr int kMaxPixelSize = 1024;  // far above any screen text
constexpr std::size_t kMaxCachedGlyphs = 4096; // per instance; the cache restarts beyond it
constexpr std::size_t kMaxInstances = 128; // unused instances are dropped beyond it
// The coverage-trimmed list holds a face only when it adds characters, so it
// stays short; the cap only bounds a pathological configuration.
constexpr std::size_t kMaxFallbackFaces = 256;
// The language the user interface speaks: fontconfig prefers faces that
// cover it among those the family name does not decide.
constexpr char kInterfaceLanguage[] = "zh-cn";

// The cache key holds only what resolution uses: the lowercased face name, the height, weight at
// or above semibold, italic, and non-antialiased quality. Tahoma at height -11, weight 700, roman,
// antialiased gives "tahoma|-11|1|0|0"; LOGFONTs that differ only in other fields share one
// instance.
std::wstring InstanceKey(const LOGFONT& font)
{
    std::wstring face;
    for (int i = 0; i < LF_FACESIZE && font.lfFaceName[i]; ++i)
        face += static_cast<wchar_t>(std::towlower(static_cast<wint_t>(font.lfFaceName[i])));
    bool mono = font.lfQuality == NONANTIALIASED_QUALITY;
    return face + L"|" + std::to_wstring(font.lfHeight) + L"|" + std::to_wstring(font.lfWeight >= FW_SEMIBOLD ? 1 : 0)
        + L"|" + std::to_wstring(font.lfItalic ? 1 : 0) + L"|" + std::to_wstring(mono ? 1 : 0);
}

// Rounds a 26.6 fixed-point value up to whole pixels: 640 gives 10, 641 gives 11.
int Ceil26Dot6(FT_Pos value) { return static_cast<int>((value + 63) >> 6); }

}

CFontEngine& CFontEngine::Instance()
{
    // Never destroyed: fonts held by static objects may still be released
    // during exit, after any static engine would be gone.
    static CFontEngine* engine = new CFontEngine;
    return *engine;
}

CFontEngine::CFontEngine()
{
    FcInit();
    FT_Library library = nullptr;
    // If FreeType fails to start, m_library stays null, OpenFace opens nothing, and every instance
    // keeps the estimated metrics and renders only empty glyphs.
    if (FT_Init_FreeType(&library) == 0)
        m_library = library;
}

// Called with the engine mutex held. Each (file, index) is opened once; a failure is cached as a
// null entry so the file is not tried again. The Unicode charmap is selected so FT_Get_Char_Index
// takes code points.
CFontFace* CFontEngine::OpenFace(const std::string& file, int index)
{
    auto key = std::make_pair(file, index);
    auto it = m_faces.find(key);
    if (it != m_faces.end())
        return it->second.get();
    auto face = std::make_unique<CFontFace>();
    if (!m_library || FT_New_Face(static_cast<FT_Library>(m_library), file.c_str(), index, &face->m_face) != 0) {
        m_faces.emplace(key, nullptr);
        return nullptr;
    }
    FT_Select_Charmap(face->m_face, FT_ENCODING_UNICODE);
    return m_faces.emplace(key, std::move(face)).first->second.get();
}

std::shared_ptr<CFontInstance> CFontEngine::Resolve(const LOGFONT& requested)
{
    // The whole resolution runs under the engine mutex, so two threads asking for the same font
    // get one instance.
    std::lock_guard lock(m_mutex);
    std::wstring key = InstanceKey(requested);
    if (auto it = m_instances.find(key); it != m_instances.end())
        return it->second;
    // At the cap, instances that only the map still holds (use count 1) are dropped; if all are in
    // use the map grows past the cap.
    if (m_instances.size() >= kMaxInstances) {
        for (auto it = m_instances.begin(); it != m_instances.end();) {
            if (it->second.use_count() == 1)
                it = m_instances.erase(it);
            else
                ++it;
        }
    }

    std::shared_ptr<CFontInstance> instance(new CFontInstance(*this));
    instance->m_logFont = requested;
    instance->m_monochrome = requested.lfQuality == NONANTIALIASED_QUALITY;
    bool wantBold = requested.lfWeight >= FW_SEMIBOLD;
    bool wantItalic = requested.lfItalic != 0;

    // The primary face is fontconfig's best match for the name alone, so Latin
    // text keeps the look the name asks for. The fallbacks come from the
    // sorted set for the name with the interface language, trimmed to the
    // faces that each add characters the ones before them lack: a Chinese face
    // is in it however many Latin faces are installed, and for Han characters
    // a face made for Simplified Chinese comes first.
    auto makePattern = [&](bool withLanguage) {
        FcPattern* pattern = FcPatternCreate();
        std::string family = requested.lfFaceName[0] ? Utf8FromWide(requested.lfFaceName) : std::string("sans-serif");
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
        FcPatternAddInteger(pattern, FC_WEIGHT, wantBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, wantItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        if (withLanguage)
            FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(kInterfaceLanguage));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        return pattern;
    };
    FcResult result = FcResultNoMatch;
    // The primary match goes in first, making it slot 0, the face for metrics and missing glyphs;
    // AddSlot skips faces already present, so the primary reappearing in the sorted set is not
    // added twice.
    FcPattern* pattern = makePattern(false);
    if (FcPattern* primary = FcFontMatch(nullptr, pattern, &result)) {
        instance->AddSlot(primary);
        FcPatternDestroy(primary);
    }
    FcPatternDestroy(pattern);
    pattern = makePattern(true);
    if (FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result)) {
        for (int i = 0; i < set->nfont && instance->m_slots.size() < kMaxFallbackFaces; ++i)
            instance->AddSlot(set->fonts[i]);
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(pattern);

    // Pixel size: a negative height is the em size, a positive one the cell
    // height (ascent plus descent), zero the system default.
    int height = requested.lfHeight;
    // Examples: height -16 gives 16; 0 gives Scale(12), 24 at 192 dpi; height 20 on a face with
    // ascender 1900, descender -500 and 2048 units per em gives 20 × 2048 / 2400, rounded to 17.
    int emSize = height < 0 ? -height : (height == 0 ? CDisplay::Instance().Scale(12) : height);
    emSize = std::clamp(emSize, 1, kMaxPixelSize);
    if (!instance->m_slots.empty()) {
        if (CFontFace* face = OpenFace(instance->m_slots[0].m_file, instance->m_slots[0].m_index);
            face && height > 0 && face->m_face->units_per_EM > 0) {
            FT_Face ft = face->m_face;
            int cell = ft->ascender - ft->descender;
            if (cell > 0)
                emSize = std::clamp(static_cast<int>(std::lround(double(height) * ft->units_per_EM / cell)), 1,
                                    kMaxPixelSize);
        }
    }
    instance->m_emSize = emSize;

    // Metrics come from the primary face at that size.
    instance->m_ascent = (emSize * 4 + 2) / 5;
    instance->m_descent = emSize - instance->m_ascent;
    instance->m_averageWidth = std::max(1, emSize / 2);
    instance->m_maxWidth = emSize;
    if (!instance->m_slots.empty() && instance->Prepare(instance->m_slots[0])) {
        auto* size = static_cast<FT_Size>(instance->m_slots[0].m_size);
        FT_Face ft = instance->m_slots[0].m_face->m_face;
        instance->m_ascent = Ceil26Dot6(size->metrics.ascender);
        instance->m_descent = Ceil26Dot6(-size->metrics.descender);
        instance->m_maxWidth = Ceil26Dot6(size->metrics.max_advance);
        if (ft->units_per_EM > 0) {
            double scale = double(emSize) / ft->units_per_EM;
            // FreeType gives the underline position as negative below the baseline, so it is
            // negated: position -150 at 20 pixels on a 2000-unit em is 1.5 pixels, rounded to 2;
            // both values are at least 1.
            instance->m_underlineOffset = std::max(1, static_cast<int>(std::lround(-ft->underline_position * scale)));
            instance->m_lineThickness = std::max(1, static_cast<int>(std::lround(ft->underline_thickness * scale)));
        }
    }
    // The instance is cached before its average width is measured; that width is the advance of
    // 'x', or of whatever GlyphLocked returns when no face has 'x'.
    m_instances.emplace(key, instance);
    // The average width needs a glyph; the lock is ours already.
    if (!instance->m_slots.empty())
        instance->m_averageWidth = std::max(1, instance->GlyphLocked(U'x')->m_advance);
    return instance;
}

CFontInstance::~CFontInstance()
{
    // Size objects live on faces shared across instances and used under the engine mutex, so they
    // are released under it; the faces stay with the engine. FcCharSetDestroy drops the reference
    // AddSlot took.
    std::lock_guard lock(m_engine.m_mutex);
    for (FaceSlot& slot : m_slots) {
        if (slot.m_size)
            FT_Done_Size(static_cast<FT_Size>(slot.m_size));
        if (slot.m_charset)
            FcCharSetDestroy(static_cast<FcCharSet*>(slot.m_charset));
    }
}

bool CFontInstance::Prepare(FaceSlot& slot)
{
    // A slot is prepared once: its own FreeType size on the shared face, set to this instance's em
    // size; a failure is remembered in m_failed and never retried.
    if (slot.m_failed)
        return false;
    if (slot.m_size)
        return true;
    slot.m_face = m_engine.OpenFace(slot.m_file, slot.m_index);
    FT_Size size = nullptr;
    if (!slot.m_face || FT_New_Size(slot.m_face->m_face, &size) != 0) {
        slot.m_failed = true;
        return false;
    }
    // The size must be active for FT_Set_Pixel_Sizes to set it rather than another instance's size
    // on the same face.
    FT_Activate_Size(size);
    if (FT_Set_Pixel_Sizes(slot.m_face->m_face, 0, static_cast<FT_UInt>(m_emSize)) != 0) {
        FT_Done_Size(size);
        slot.m_failed = true;
        return false;
    }
    slot.m_size = size;
    return true;
}

std::shared_ptr<const CGlyph> CFontInstance::Render(FaceSlot& slot, unsigned glyphIndex)
{
    auto glyph = std::make_shared<CGlyph>();
    FT_Face face = slot.m_face->m_face;
    // The face is shared, so this instance's size is activated before every load.
    FT_Activate_Size(static_cast<FT_Size>(slot.m_size));
    FT_Int32 flags = m_monochrome ? (FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) : FT_LOAD_TARGET_LIGHT;
    if (FT_Load_Glyph(face, glyphIndex, flags | FT_LOAD_NO_BITMAP) != 0)
        return glyph;
    // Bold and italic are synthesized only when the chosen face is not already bold or italic
    // itself.
    if (IsBold() && !slot.m_bold)
        FT_GlyphSlot_Embolden(face->glyph);
    if (m_logFont.lfItalic && !slot.m_italic)
        FT_GlyphSlot_Oblique(face->glyph);
    // The advance is rounded to the nearest pixel: 720 (11.25) gives 11, 736 (11.5) gives 12. If
    // loading fails the glyph is returned as constructed; if rendering fails it keeps its advance
    // but has no bitmap.
    glyph->m_advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    if (FT_Render_Glyph(face->glyph, m_monochrome ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
        return glyph;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    glyph->m_left = face->glyph->bitmap_left;
    glyph->m_top = face->glyph->bitmap_top;
    glyph->m_width = static_cast<int>(bitmap.width);
    glyph->m_height = static_cast<int>(bitmap.rows);
    glyph->m_coverage.resize(static_cast<std::size_t>(glyph->m_width) * static_cast<std::size_t>(glyph->m_height));
    // Rows are copied by pitch into a tight width × height buffer; monochrome bits are unpacked
    // most significant first to 0 or 255, so column 10 reads bit 5 of byte 1.
    for (int row = 0; row < glyph->m_height; ++row) {
        const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        std::uint8_t* target = glyph->m_coverage.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(glyph->m_width);
        for (int column = 0; column < glyph->m_width; ++column) {
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                target[column] = ((source[column / 8] >> (7 - column % 8)) & 1) ? 255 : 0;
            else
                target[column] = source[column];
        }
    }
    return glyph;
}

std::shared_ptr<const CGlyph> CFontInstance::Glyph(char32_t character)
{
    std::lock_guard lock(m_engine.m_mutex);
    auto glyph = GlyphLocked(character);
    // Every lookup of a missing glyph, cached or not, adds to the engine's count.
    if (glyph->m_missing)
        m_engine.m_missingGlyphs.fetch_add(1, std::memory_order_relaxed);
    return glyph;
}

std::shared_ptr<const CGlyph> CFontInstance::GlyphLocked(char32_t character)
{
    if (auto it = m_glyphs.find(character); it != m_glyphs.end())
        return it->second;
    // At the cap the whole cache is dropped, not one entry; glyphs already handed out live on
    // through their shared pointers.
    if (m_glyphs.size() >= kMaxCachedGlyphs)
        m_glyphs.clear();

    std::shared_ptr<const CGlyph> glyph;
    auto renderFrom = [&](FaceSlot& slot) {
        // A slot whose character set lacks the character is skipped without opening its file; a
        // slot with no set is opened and asked for a glyph index.
        if (slot.m_charset && !FcCharSetHasChar(static_cast<FcCharSet*>(slot.m_charset), character))
            return false;
        if (!Prepare(slot))
            return false;
        unsigned index = FT_Get_Char_Index(slot.m_face->m_face, character);
        if (!index)
            return false;
        glyph = Render(slot, index);
        return true;
    };
    bool found = false;
    for (FaceSlot& slot : m_slots) {
        if (renderFrom(slot)) {
            found = true;
            break;
        }
    }
    // Control characters and unassigned code points need no face search.
    if (!found && character >= 0x20) {
        if (FaceSlot* slot = AddFaceFor(character))
            found = renderFrom(*slot);
    }
    if (!found) {
        // No face has it: the primary face's missing-glyph box, or nothing.
        std::shared_ptr<CGlyph> missing;
        // Render always makes a new glyph, so marking it missing changes no glyph held elsewhere.
        if (!m_slots.empty() && Prepare(m_slots[0]))
            missing = std::const_pointer_cast<CGlyph>(Render(m_slots[0], 0));
        else
            missing = std::make_shared<CGlyph>();
        // Control characters have no glyph anywhere and are never drawn as one.
        missing->m_missing = character >= 0x20;
        glyph = missing;
    }
    // Missing results are cached as well, so a character no face covers is searched for only once
    // until the cache is dropped.
    m_glyphs.emplace(character, glyph);
    return glyph;
}

CFontInstance::FaceSlot* CFontInstance::AddFaceFor(char32_t character)
{
    if (m_slots.size() >= kMaxFallbackFaces)
        return nullptr;
    // fontconfig is asked for a face covering the character, preferring the requested family, the
    // interface language and the weight; slant is not asked for.
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, character);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcCharSetDestroy(wanted);
    std::string family = m_logFont.lfFaceName[0] ? Utf8FromWide(m_logFont.lfFaceName) : std::string("sans-serif");
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(kInterfaceLanguage));
    FcPatternAddInteger(pattern, FC_WEIGHT, IsBold() ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return nullptr;
    FaceSlot* added = nullptr;
    FcCharSet* charset = nullptr;
    // fontconfig returns its best match even when no face covers the character, so the match is
    // added only if its set truly holds it; a face already among the slots also yields null, and
    // the character then ends as missing.
    if (FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch && FcCharSetHasChar(charset, character))
        added = AddSlot(match);
    FcPatternDestroy(match);
    return added;
}

CFontInstance::FaceSlot* CFontInstance::AddSlot(void* fontPattern)
{
    auto* font = static_cast<FcPattern*>(fontPattern);
    FcChar8* file = nullptr;
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    FcCharSet* charset = nullptr;
    // A pattern with no file is ignored; a file and index already present return null rather than
    // a second slot.
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
        return nullptr;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    for (FaceSlot& slot : m_slots) {
        if (slot.m_file == reinterpret_cast<const char*>(file) && slot.m_index == index)
            return nullptr;
    }
    FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    FcPatternGetCharSet(font, FC_CHARSET, 0, &charset);
    FaceSlot slot;
    slot.m_file = reinterpret_cast<const char*>(file);
    slot.m_index = index;
    // These flags tell Render whether the face's own style already gives the bold or italic asked
    // for.
    slot.m_bold = weight >= FC_WEIGHT_DEMIBOLD;
    slot.m_italic = slant != FC_SLANT_ROMAN;
    // The set is copied (a reference taken), as the caller destroys the pattern it comes from; the
    // destructor releases it.
    slot.m_charset = charset ? FcCharSetCopy(charset) : nullptr;
    m_slots.push_back(std::move(slot));
    return &m_slots.back();
}
