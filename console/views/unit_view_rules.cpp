/*
 * Answers the unit view's questions about movies, channel groups, edits, picture size and drops
 * from constant tables and switches; no state changes between calls. One table gives each unit
 * type its movie and groups, another maps a group and property number to the property an edit
 * writes. An edit has to pass the model's groups first and then the edit table.
 */
#include "console/views/unit_view_rules.h"

#include <QtMath>
#include <algorithm>
#include <array>
#include <initializer_list>

namespace views {

namespace {

struct ModelRow {
    int unitType;
    int movie;
    std::initializer_list<int> groups;
};

// The rows of kModels copy only a view of these elements, not the numbers themselves, so the lists
// have to live at namespace scope for as long as the rows do.
constexpr std::initializer_list<int> kFullGroups = {2, 3, 5, 6, 7, 12, 16, 17};
constexpr std::initializer_list<int> kMixerGroups = {2, 3, 5, 6, 7, 12};

const std::array<ModelRow, 6> kModels{{
    {50, 101, kFullGroups},
    {51, 107, kMixerGroups},
    {52, 115, {2, 6, 7, 16, 17}},
    {53, 224, {3, 5, 6, 7, 12}},
    {54, 281, kFullGroups},
    {55, 280, kMixerGroups},
}};

// Null stands for a unit type without a row. Otherwise the pointer leads into kModels, so it stays
// good for the life of the program.
const ModelRow* Model(int unitType) {
    const auto found = std::find_if(kModels.begin(), kModels.end(), [&](const ModelRow& row) {
        return row.unitType == unitType;
    });
    return found == kModels.end() ? nullptr : &*found;
}

using P = TMovieEditProperty;

struct EditRow {
    int group;
    int propId;
    P property;
};

// The size has to match the rows: one too many does not compile, while one too few leaves a
// zero-filled row for group 0 and property 0.
constexpr std::array<EditRow, 30> kEdits{{
    {2, 1, P::Name},         {2, 63, P::Mute},         {2, 91, P::Gain}, {2, 159, P::NOM},
    {3, 1, P::Name},         {3, 63, P::Mute},         {3, 87, P::AEC},  {3, 90, P::NCSel},
    {3, 91, P::Gain},        {5, 1, P::Name},          {5, 63, P::Mute}, {5, 91, P::Gain},
    {5, 121, P::CompSelect}, {5, 128, P::DelaySelect}, {6, 1, P::Name},  {7, 1, P::Name},
    {7, 63, P::Mute},        {7, 64, P::AGC},          {7, 91, P::Gain}, {12, 1, P::Name},
    {12, 63, P::Mute},       {12, 91, P::Gain},        {16, 1, P::Name}, {16, 63, P::Mute},
    {16, 91, P::Gain},       {16, 159, P::NOM},        {17, 1, P::Name}, {17, 63, P::Mute},
    {17, 90, P::NCSel},      {17, 91, P::Gain},
}};

// The Kasdre's microphones take only names, mutes and gains.
constexpr int kKasdre = 55;

TUnitViewFilter F(int listener, int group, int propId) {
    return {listener, static_cast<eGroup>(group), static_cast<ePropertyOrd>(propId)};
}

// A half goes up, below zero too: 537.5 gives 538 and -2.5 gives -2.
int RoundHalfUp(double value) {
    return static_cast<int>(qFloor(value + 0.5));
}

}  // namespace

std::optional<int> UnitMovieResource(int unitType) {
    const ModelRow* model = Model(unitType);
    return model ? std::optional<int>(model->movie) : std::nullopt;
}

bool ModelHasGroup(int unitType, int group) {
    const ModelRow* model = Model(unitType);
    return model &&
           std::find(model->groups.begin(), model->groups.end(), group) != model->groups.end();
}

std::optional<TMovieEditProperty> MovieEditProperty(int unitType, int group, int propId) {
    // The edit table knows nothing of models. It has a row for mute (63) on group 12, but type 52
    // has no group 12, so that edit ends here.
    if (!ModelHasGroup(unitType, group)) {
        return std::nullopt;
    }
    // The edit table is shared by all models, so this model's shorter list has to be cut out
    // before the lookup.
    if (unitType == kKasdre && group == grp_M && propId != 1 && propId != 63 && propId != 91) {
        return std::nullopt;
    }
    const auto found = std::find_if(kEdits.begin(), kEdits.end(), [&](const EditRow& row) {
        return row.group == group && row.propId == propId;
    });
    return found == kEdits.end() ? std::nullopt
                                 : std::optional<TMovieEditProperty>(found->property);
}

const std::vector<TUnitViewFilter>& UnitViewFilters() {
    // Each channel group belongs to one listener: 2, 6 and 13 to listener 0, 3 and 7 to 1, 16 and
    // 17 to 2, 5 and 12 to 3. Group 0 is on all four, with different properties on each.
    static const std::vector<TUnitViewFilter> filters{
        F(0, 13, 61),  F(0, 13, 175), F(0, 6, 1),   F(0, 6, 198),  F(0, 2, 1),    F(0, 2, 198),
        F(0, 0, 187),  F(0, 0, 193),  F(0, 2, 159), F(0, 2, 63),   F(0, 2, 91),   F(1, 3, 1),
        F(1, 7, 1),    F(1, 3, 198),  F(1, 7, 198), F(1, 0, 186),  F(1, 0, 192),  F(1, 3, 91),
        F(1, 7, 91),   F(1, 3, 63),   F(1, 7, 63),  F(1, 3, 87),   F(1, 7, 64),   F(1, 3, 90),
        F(1, 0, 59),   F(2, 17, 1),   F(2, 16, 1),  F(2, 17, 198), F(2, 16, 198), F(2, 0, 190),
        F(2, 0, 191),  F(2, 0, 196),  F(2, 0, 197), F(2, 17, 90),  F(2, 16, 159), F(2, 17, 63),
        F(2, 16, 63),  F(2, 17, 91),  F(2, 16, 91), F(3, 5, 1),    F(3, 12, 1),   F(3, 5, 198),
        F(3, 12, 198), F(3, 0, 188),  F(3, 0, 189), F(3, 0, 194),  F(3, 0, 195),  F(3, 5, 91),
        F(3, 12, 91),  F(3, 5, 63),   F(3, 12, 63), F(3, 5, 121),  F(3, 5, 128),
    };
    return filters;
}

// Tries the full height first. A form of 1200 by 1000 gives a width of 1075, which fits; a form of
// 1000 by 1000 does not have room for it and gives 1000 by 929.
QSize FitPicture(QSize form) {
    const int wide = RoundHalfUp(form.height() * 1075.0 / 1000.0);
    if (wide <= form.width()) {
        return {wide, form.height()};
    }
    // The factor lies just under 1000/1075, so the rounded height stays within the form.
    return {form.width(), RoundHalfUp(form.width() * 929.0 / 1000.0)};
}

QString DeviceDropGroups(int deviceType) {
    switch (deviceType) {
        case 1:
            return QStringLiteral("M");
        case 2:
            return QStringLiteral("M|L");
        case 3:
        case 4:
        case 5:
            return QStringLiteral("M|L|O");
        case 6:
            return QStringLiteral("O");
        default:
            return {};
    }
}

QString ObjectDropGroup(int objectType) {
    switch (objectType) {
        case 5:
            return QStringLiteral("O");
        case 7:
            return QStringLiteral("P");
        case 9:
            return QStringLiteral("A");
        case 16:
            return QStringLiteral("M");
        case 17:
            return QStringLiteral("L");
        case 20:
            return QStringLiteral("T");
        case 21:
            return QStringLiteral("R");
        case 24:
            return QStringLiteral("F");
        default:
            return {};
    }
}

bool DeviceDropAllowed(int unitType, int group, int channel) {
    if (group != grp_O) {
        return true;
    }
    // Each refusal needs both the type and the channel: output 9 is refused on type 50 but allowed
    // on type 54, and output 13 the other way round.
    return !(unitType == 50 && channel == 9) && !(unitType == 54 && channel == 13);
}

}  // namespace views
