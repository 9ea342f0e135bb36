/*
 * Walks markup text once from front to back with a stack of open elements and hands back the text
 * of those without children as path and text pairs, in the order they close. A closing tag has to
 * match the innermost open element; a mismatch or a tag without its end stops the walk with
 * wellFormed still false and the leaves so far kept.
 */
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A small reader of the settings documents for tests: whether the tags nest and close, and the
// text of every element without children by its path. A map item's path carries its key, as in
// "SiteSettings/Units_Jyr/item[1099511627776]/second/UnitValues/Name".
namespace mirrowentest {

struct XmlLeaves {
    bool wellFormed = false;
    std::vector<std::pair<std::string, std::string>> leaves;

    // The texts of the leaves whose path starts with prefix and ends with suffix.
    std::vector<std::string> Find(std::string_view prefix, std::string_view suffix) const {
        std::vector<std::string> found;
        for (const auto& [path, text] : leaves) {
            if (path.starts_with(prefix) && path.ends_with(suffix)) {
                found.push_back(text);
            }
        }
        return found;
    }
};

inline XmlLeaves ReadXml(std::string_view text) {
    struct Open {
        std::string name;
        bool hasChildren = false;
    };

    XmlLeaves result;
    std::vector<Open> stack;
    std::string pendingText;
    const auto path = [&stack] {
        std::string joined;
        for (const Open& open : stack) {
            // The archive's root is left out, so paths start below it.
            if (open.name == "boost_serialization") {
                continue;
            }
            joined += (joined.empty() ? "" : "/") + open.name;
        }
        return joined;
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t lt = text.find('<', at);
        if (lt == std::string_view::npos) {
            break;
        }
        // Appended, since a declaration or self-closing tag in between leaves the text pending.
        pendingText += text.substr(at, lt - at);
        const std::size_t gt = text.find('>', lt);
        if (gt == std::string_view::npos) {
            return result;
        }
        const std::string_view tag = text.substr(lt + 1, gt - lt - 1);
        at = gt + 1;
        if (tag.starts_with('?') || tag.starts_with('!') || tag.ends_with('/')) {
            continue;
        }
        if (tag.starts_with('/')) {
            const std::string_view name = tag.substr(1);
            // The open name may have gained a key by now: "item[5]" still closes with "item".
            if (stack.empty() || (stack.back().name != name &&
                                  !stack.back().name.starts_with(std::string(name) + "["))) {
                return result;
            }
            const Open closed = stack.back();
            if (!closed.hasChildren) {
                result.leaves.emplace_back(path(), pendingText);
            }
            stack.pop_back();
            // The key goes on the parent, so the element after "first" has the path
            // "item[5]/second"; the leaf of "first" was stored before, under plain "item".
            if (closed.name == "first" && !stack.empty()) {
                stack.back().name += "[" + pendingText + "]";
            }
            pendingText.clear();
            continue;
        }
        if (!stack.empty()) {
            stack.back().hasChildren = true;
        }
        stack.push_back({std::string(tag.substr(0, tag.find(' '))), false});
        pendingText.clear();
    }
    // A document without leaves counts as not well formed.
    result.wellFormed = stack.empty() && !result.leaves.empty();
    return result;
}

}  // namespace mirrowentest
