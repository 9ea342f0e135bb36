#pragma once

#include <array>
#include <cstdint>

namespace keypad {

// The keypad's eight keys with their outline, caption, view and key-list entry, and the
// command sets (Cantorel's eCmdDictionaryCmdSetID) each key's four editors are given.
inline constexpr int kNoKey = 255;
inline constexpr int kKeyCount = 8;

struct CommandSets {
    int press;
    int release;
    int active;
    int inactive;
};

struct KeyInfo {
    int index;
    const char* shape;
    const char* caption;
    int view;
    const char* listText;
    CommandSets sets;
};

inline constexpr CommandSets kMuteSets{1, 1, 1, 1};
inline constexpr CommandSets kVolumeSets{3, 3, 3, 3};
inline constexpr CommandSets kUserSets{6, 6, 7, 7};
inline constexpr CommandSets kNoKeySets{0, 0, 0, 0};

inline constexpr std::array<KeyInfo, kKeyCount> kKeys = {{
    {0, "shpMute", "Mute", 1, "Mute", kMuteSets},
    {1, "shpUp", "Up", 1, "Volume Up", kVolumeSets},
    {2, "shpDown", "Down", 1, "Volume Down", kVolumeSets},
    {3, "shpUser1", "User 1", 2, "User 1", kUserSets},
    {4, "shpUser2", "User 2", 2, "User 2", kUserSets},
    {5, "shpUser3", "User 3", 2, "User 3", kUserSets},
    {6, "shpUser4", "User 4", 2, "User 4", kUserSets},
    {7, "shpUser5", "User 5", 2, "User 5", kUserSets},
}};

// The key list of view 1 in its order (Volume Down before Volume Up).
inline constexpr std::array<int, 3> kRoomAudioListOrder = {0, 2, 1};

// A key together with its view: view × 65536 + key index.
constexpr std::int32_t MakeKeyTag(int view, int key) {
    return view * 65536 + key;
}

constexpr int KeyOfTag(std::int32_t tag) {
    return tag & 0xff;
}

constexpr int ViewOfTag(std::int32_t tag) {
    return (tag >> 16) & 0xff;
}

constexpr bool IsUserKey(int key) {
    return key >= 3 && key < kKeyCount;
}

constexpr bool IsVolumeKey(int key) {
    return key == 1 || key == 2;
}

}  // namespace keypad
