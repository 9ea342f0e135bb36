#pragma once

#include <tuple>
#include <type_traits>

#include "platform/com/com_ptr.h"
#include "platform/com/variant.h"

// Calls into the dictionary and the command objects as the editor makes them: every member
// answers through its last pointer, and a failed call counts as the empty answer (an empty
// list, an empty text, 0, false, no object).
namespace dict {
namespace detail {

template <typename Member>
struct AnswerOf;

template <typename I, typename... Params>
struct AnswerOf<HRESULT (I::*)(Params...)> {
    using Type = std::remove_pointer_t<
        std::tuple_element_t<sizeof...(Params) - 1, std::tuple<std::remove_cvref_t<Params>...>>>;
};

}  // namespace detail

// The answer of `member`, or `none` when the call fails.
template <typename I, typename Member, typename... Args>
auto AskOr(typename detail::AnswerOf<Member>::Type none,
           I& object,
           Member member,
           const Args&... args) {
    auto answer = none;
    if (FAILED((object.*member)(args..., &answer))) {
        return none;
    }
    return answer;
}

// The answer of `member`: a value (empty when the call fails), or an object with the caller's
// reference.
template <typename I, typename Member, typename... Args>
auto Ask(I& object, Member member, const Args&... args) {
    using Answer = typename detail::AnswerOf<Member>::Type;
    if constexpr (std::is_pointer_v<Answer>) {
        Answer raw = nullptr;
        const HRESULT hr = (object.*member)(args..., &raw);
        auto answer = com::ComPtr<std::remove_pointer_t<Answer>>::Adopt(raw);
        if (FAILED(hr)) {
            answer = nullptr;
        }
        return answer;
    } else {
        return AskOr(Answer{}, object, member, args...);
    }
}

// The answer of a member that answers a VARIANT_BOOL.
template <typename I, typename Member, typename... Args>
bool AskFlag(I& object, Member member, const Args&... args) {
    return Ask(object, member, args...) != VARIANT_FALSE;
}

}  // namespace dict
