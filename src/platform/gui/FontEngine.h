// CFontEngine and CFontInstance: fonts for text drawing, through fontconfig
// (which face a name means, and which faces cover a character the first one
// lacks) and FreeType (glyph outlines rendered to grey-scale coverage).
//
// A CFontInstance is one LOGFONT at one pixel size: the primary face fontconfig
// chose for the name, then the fallback faces of fontconfig's coverage-trimmed
// sorted set (each adds characters the ones before it lack), with the
// user-interface language (Simplified Chinese) in the pattern, so "Tahoma"
// with Chinese text draws the Latin letters from a sans face and the Chinese
// ones from a CJK face. A character none of them has is looked up on its own
// (fontconfig's best face for a pattern that asks for that character), and the
// face found joins the instance; so a character is drawn from an installed face
// that has it however many fonts are installed. Weights and slants a face does
// not have are synthesised. Glyphs are cached per instance.
//
// Thread safety: FreeType is used under the engine's lock only; glyphs are
// immutable once made, so callers draw them without the lock.
#pragma once

#include "platform/gui/GdiConstants.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct CGlyph {
    // Offset of the coverage bitmap from the pen position: left bearing, and
    // how far its top row lies above the baseline.
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    int m_advance = 0;
    // No installed face has the character: this is a face's missing-glyph box.
    bool m_missing = false;
    std::vector<std::uint8_t> m_coverage;
};

class CFontEngine;
struct CFontFace;

class CFontInstance {
public:
    ~CFontInstance();
    CFontInstance(const CFontInstance&) = delete;
    CFontInstance& operator=(const CFontInstance&) = delete;

    const LOGFONT& LogFont() const { return m_logFont; }
    int Ascent() const { return m_ascent; }
    int Descent() const { return m_descent; }
    int Height() const { return m_ascent + m_descent; }
    int EmSize() const { return m_emSize; }
    int AverageWidth() const { return m_averageWidth; }
    int MaxWidth() const { return m_maxWidth; }
    int UnderlineOffset() const { return m_underlineOffset; }
    int LineThickness() const { return m_lineThickness; }
    bool IsBold() const { return m_logFont.lfWeight >= FW_SEMIBOLD; }

    std::shared_ptr<const CGlyph> Glyph(char32_t character);
    int Advance(char32_t character) { return Glyph(character)->m_advance; }

private:
    friend class CFontEngine;
    struct FaceSlot {
        std::string m_file;
        int m_index = 0;
        // Whether the face itself is bold / slanted; if not and the font asks
        // for it, the glyphs are made bold or oblique.
        bool m_bold = false;
        bool m_italic = false;
        void* m_charset = nullptr; // FcCharSet*, owned
        CFontFace* m_face = nullptr;
        void* m_size = nullptr; // FT_Size for this instance's pixel size
        bool m_failed = false;
    };

    explicit CFontInstance(CFontEngine& engine)
        : m_engine(engine)
    {
    }
    std::shared_ptr<const CGlyph> GlyphLocked(char32_t character);
    std::shared_ptr<const CGlyph> Render(FaceSlot& slot, unsigned glyphIndex);
    bool Prepare(FaceSlot& slot);
    // Adds the face fontconfig names for this one character (if any new).
    FaceSlot* AddFaceFor(char32_t character);
    // Adds a face of a fontconfig pattern (FcPattern*) unless it is there.
    FaceSlot* AddSlot(void* fontPattern);

    CFontEngine& m_engine;
    LOGFONT m_logFont {};
    int m_emSize = 12;
    int m_ascent = 0;
    int m_descent = 0;
    int m_averageWidth = 0;
    int m_maxWidth = 0;
    int m_underlineOffset = 1;
    int m_lineThickness = 1;
    bool m_monochrome = false;
    std::vector<FaceSlot> m_slots;
    std::unordered_map<char32_t, std::shared_ptr<const CGlyph>> m_glyphs;
};

class CFontEngine {
public:
    static CFontEngine& Instance();

    // The instance for a font description; the same description gives the same
    // instance while it is in use.
    std::shared_ptr<CFontInstance> Resolve(const LOGFONT& logFont);
    // How often text asked for a glyph that no installed face has (a
    // .notdef glyph was drawn instead); for tests of font coverage.
    std::uint64_t MissingGlyphCount() const { return m_missingGlyphs.load(); }

private:
    friend class CFontInstance;
    CFontEngine();
    CFontFace* OpenFace(const std::string& file, int index);

    std::mutex m_mutex;
    void* m_library = nullptr; // FT_Library
    std::map<std::pair<std::string, int>, std::unique_ptr<CFontFace>> m_faces;
    std::map<std::wstring, std::shared_ptr<CFontInstance>> m_instances;
    std::atomic<std::uint64_t> m_missingGlyphs { 0 };
};
