/*
 * Maps a reported argument type to a value field and that field to its row position: type 7 gives
 * field 2, Value2.
 */
#include "keypad/key_editor.h"

namespace keypad {

int ValueFieldOf(int argType) {
    constexpr int kFirstValueArgType = 5;
    constexpr int kLastValueArgType = 9;
    return argType >= kFirstValueArgType && argType <= kLastValueArgType
               ? argType - kFirstValueArgType
               : 0;
}

KeyEditorField ValueField(int n) {
    return static_cast<KeyEditorField>(static_cast<int>(KeyEditorField::Value0) + n);
}

}  // namespace keypad
