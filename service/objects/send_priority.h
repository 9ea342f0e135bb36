#pragma once

// The send queue's priorities of the packets an object sends: its sets before its queries.
inline constexpr int kSetPriority = 2;
inline constexpr int kQueryPriority = 1;
