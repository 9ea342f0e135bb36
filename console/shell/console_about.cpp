/*
 * Builds the About card from the resource file's strings, picture and animation, and from version,
 * system and memory texts computed at run time. The lines are added in the order the card lists
 * them.
 */
#include "console/shell/console_about.h"

#include "console/shell/dll_res.h"

namespace shell {

namespace {

constexpr int kProductName = 121;
constexpr int kUnderVersion = 119;
constexpr int kWebAddress = 142;
constexpr int kSmallPrint[] = {159, 160, 161};
constexpr int kCardPicture = 194;
constexpr int kCredits = 276;

}  // namespace

AboutCard ConsoleAboutCard(const TDLLRes* resources) {
    using Style = AboutLine::Style;
    // Without a resource file each text is empty: the card still gets its nine lines, those from
    // the resources blank, and the caption has nothing after "About".
    const auto text = [resources](int ident) {
        return resources ? resources->LoadStr(ident) : QString();
    };
    AboutCard card;
    card.caption = QStringLiteral("About %1").arg(text(kProductName));
    if (resources) {
        card.picture = resources->LoadBitmap(kCardPicture);
        card.creditsAnimation = resources->AnimationPath(kCredits);
    }
    card.lines.push_back({ProgramVersionText(), Style::Normal});
    card.lines.push_back({text(kUnderVersion), Style::Normal});
    card.lines.push_back({text(kWebAddress), Style::Link});
    for (const int ident : kSmallPrint) {
        card.lines.push_back({text(ident), Style::Small});
    }
    card.lines.push_back({QString(), Style::Rule});
    card.lines.push_back({ThisSystemText(), Style::Normal});
    card.lines.push_back({MemoryText(ThisTotalMemory()), Style::Normal});
    return card;
}

}  // namespace shell
