/*
 * Turns the outcome a merge gathered into the text of one alert. During the merge, leave and
 * notCarriedOver collect the groups left behind and the memberships lost, while the counts are
 * plain fields set from outside. At the end showAlertUnlessAsListed asks asListed whether anything
 * fell short and, if so, builds the alert from title and message. Line breaks and tabs in names
 * are flattened, so that each entry stays on its own line.
 */
#include "Classes/duplicates/MergeReport.h"

#include <algorithm>
#include "foundation/NSBundle.h"
#include "foundation/NSString.h"
#include "uikit/UIAlertView.h"

namespace {

// Groups named one by one before the rest is counted: an alert stays readable.
constexpr size_t kNamedGroups = 8;

// Each character is replaced by one space, so the length stays the same and a carriage return with
// a line feed becomes two spaces.
std::string oneLine(std::string text) {
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    return text;
}

// The result goes inside the brackets of a "Left:" line. Just two of the cases use the taken name,
// so the others may leave it empty.
std::string reason(const MergeReport::LeftGroup& g) {
    switch (g.why) {
    case MergeReport::Why::NoLongerAlike:
        return stringWithFormat(NSLocalizedString("no longer alike: one of the group went into %@ with an earlier group"),
                                g.taken);
    case MergeReport::Why::TakenByPreview:
        return stringWithFormat(NSLocalizedString("%@ was merged in another group's preview"), g.taken);
    case MergeReport::Why::Conflict:
        return NSLocalizedString("their values differ and \"Do not merge conflicts\" is chosen");
    case MergeReport::Why::AloneLeft: return NSLocalizedString("the other contacts of the group are gone");
    case MergeReport::Why::Gone: return NSLocalizedString("its contacts are gone");
    case MergeReport::Why::Stopped: return NSLocalizedString("the merge stopped: the device ran low on memory");
    case MergeReport::Why::LinkedCardKept: return NSLocalizedString("a linked card is kept (\"Delete linked cards\" is off)");
    }
    return {};
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

} // namespace

void MergeReport::leave(std::vector<std::string> names, Why why, std::string taken) {
    left.push_back(LeftGroup{std::move(names), why, std::move(taken)});
}

// Several merged groups can miss the same membership; it is listed once, compared by group and
// account together. The search is linear, and the order of first sight is kept.
void MergeReport::notCarriedOver(const std::vector<GroupNotCarried>& groups) {
    for (const GroupNotCarried& g : groups)
        if (std::find(notCarried.begin(), notCarried.end(), g) == notCarried.end()) notCarried.push_back(g);
}

std::string MergeReport::nameOf(const ABRecordRef& person) {
    std::optional<std::string> name = person ? ABRecordCopyCompositeName(person) : std::nullopt;
    // A missing person, a missing name and an empty name all read the same, so a list of names has
    // no blank entries.
    if (!name || name->empty()) return NSLocalizedString("No Name");
    return oneLine(*name);
}

std::string MergeReport::title() const {
    // Every group became one contact and only some of its memberships stayed behind: the title
    // says so rather than that the merge fell short.
    if (left.empty() && mergedGroups >= listedGroups && !notCarried.empty())
        return NSLocalizedString("All Merged; Some Group Memberships Not Carried Over");
    return NSLocalizedString("Not Everything Was Merged As Listed");
}

std::string MergeReport::message() const {
    std::vector<std::string> lines;
    lines.push_back(stringWithFormat(NSLocalizedString("%1$li of %2$li groups merged."), mergedGroups, listedGroups));
    for (size_t i = 0; i < left.size() && i < kNamedGroups; ++i)
        lines.push_back(stringWithFormat(NSLocalizedString("Left: %1$@ (%2$@)"), joined(left[i].names), reason(left[i])));
    // With 11 groups left, eight are named and this line counts the other 3.
    if (left.size() > kNamedGroups)
        lines.push_back(stringWithFormat(NSLocalizedString("%li more groups left."), (long)(left.size() - kNamedGroups)));
    for (size_t i = 0; i < notCarried.size() && i < kNamedGroups; ++i)
        lines.push_back(stringWithFormat(NSLocalizedString("Not carried over: the group %1$@ of %2$@"),
                                         oneLine(notCarried[i].group), oneLine(notCarried[i].account)));
    if (notCarried.size() > kNamedGroups)
        lines.push_back(stringWithFormat(NSLocalizedString("%li more groups not carried over."),
                                         (long)(notCarried.size() - kNamedGroups)));
    // Both counts start at -1, so the balance is told only once both were taken, for example 100
    // before, 5 removed, 2 made, 97 after.
    if (before >= 0 && after >= 0)
        lines.push_back(stringWithFormat(NSLocalizedString("Contacts: %1$li before, %2$li removed, %3$li made, %4$li after."),
                                         before, removed, made, after));
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : "\n") + l;
    return out;
}

bool MergeReport::showAlertUnlessAsListed() const {
    if (asListed()) return false;
    UIAlertView::make(title(), message(), nullptr, NSLocalizedString("OK"))->show();
    return true;
}
