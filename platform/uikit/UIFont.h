#pragma once
// Fonts by name and size, mapped onto installed faces through fontconfig and measured with
// Pango. The system font and its bold face are DejaVu Sans (with Noto Sans CJK JP taking the
// characters DejaVu lacks, such as Japanese); "Helvetica" names map there too, "Arial" names to
// the metric-compatible Liberation Sans. Fonts are shared, immutable objects.
#include <mutex>
#include <string>
#include <vector>
#include "coregraphics/CGGeometry.h"
#include "foundation/Ref.h"

class UIFont {
public:
    static Ref<UIFont> systemFontOfSize(CGFloat size);
    static Ref<UIFont> boldSystemFontOfSize(CGFloat size);
    static Ref<UIFont> italicSystemFontOfSize(CGFloat size);
    // Absent for a name we do not know (the platform answers nil).
    static Ref<UIFont> fontWithNameSize(const std::string& name, CGFloat size);
    static CGFloat systemFontSize() { return 14; }
    static CGFloat smallSystemFontSize() { return 12; }
    static CGFloat labelFontSize() { return 17; }
    static CGFloat buttonFontSize() { return 18; }
    static std::vector<std::string> familyNames();
    static std::vector<std::string> fontNamesForFamilyName(const std::string& family);

    Ref<UIFont> fontWithSize(CGFloat size) const;

    const std::string& fontName() const { return name_; }
    const std::string& familyName() const { return family_; }
    CGFloat pointSize() const { return size_; }
    bool isBold() const { return bold_; }
    bool isItalic() const { return italic_; }
    // Metrics in points, from Pango: ascender above the baseline (positive), descender below
    // it (negative, as the platform), lineHeight the distance between baselines.
    CGFloat ascender() const;
    CGFloat descender() const;
    CGFloat lineHeight() const;
    CGFloat capHeight() const;
    CGFloat xHeight() const;
    // The Pango font description string ("DejaVu Sans, Noto Sans CJK JP Bold 17px"-like).
    std::string pangoDescription() const;

    UIFont(std::string name, std::string family, std::string faces, bool bold, bool italic,
           CGFloat size);

private:
    struct Metrics { CGFloat ascent = 0, descent = 0, capHeight = 0, xHeight = 0; };
    const Metrics& metrics() const;
    std::string name_, family_, faces_;
    bool bold_, italic_;
    CGFloat size_;
    mutable std::once_flag measured_;
    mutable Metrics metrics_;
};
