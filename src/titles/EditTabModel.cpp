#include "titles/EditTabModel.h"

#include "link/ChangerTextFile.h"

namespace tarvex {

void EditTabModel::startLoad(int n)
{
    EditLoadState = 0;
    EditDiscId = DiscIdRecord{};
    EditDiscKind = 0;
    EditMinTno = 1;
    EditMaxTno = 1;
    EditDiscNo = int16_t(n);
    changerSideRead = false;
    changerSideFilled = false;
}

bool EditTabModel::markChanged()
{
    if (EditLoadState != 255)
        return false;
    TextChanged = true;
    if (onChangedMark)
        onChangedMark(true);
    return true;
}

void EditTabModel::changerSideEdited()
{
    if (markChanged())
        changerSideFilled = true;
}

void EditTabModel::clearChanged()
{
    TextChanged = false;
    if (onChangedMark)
        onChangedMark(false);
}

bool EditTabModel::hasDiscId() const
{
    return EditDiscId.value(2) != 0 || EditDiscId.value(3) != 0 || EditDiscId.value(4) != 0
        || EditDiscId.value(5) != 0;
}

EditTabModel::ChangerSide EditTabModel::changerSide(const ChangerText& text, int discNo)
{
    const auto cut = [](const std::optional<QByteArray>& t) {
        return t ? std::optional<QByteArray>(t->left(kMemoryTitleLength)) : std::nullopt;
    };
    ChangerSide side;
    side.artist = cut(text.find(ChangerText::Kind::Artist, discNo));
    side.discTitle = cut(text.find(ChangerText::Kind::DiscTitle, discNo));
    for (auto& [t, title] : text.tracksInTurn(1))
        side.tracks.emplace_back(t, title.left(kMemoryTitleLength));
    return side;
}

bool EditTabModel::isLoaded(const DiscIdRecord& disc) const
{
    if (!loaded() || disc.value(1) != EditDiscNo)
        return false;
    for (int i = 2; i <= 5; ++i) {
        if (disc.value(i) != EditDiscId.value(i))
            return false;
    }
    return true;
}

EditTabModel::SubmitRoad EditTabModel::submitRoad(const DiscIdRecord& lookedUp) const
{
    return isLoaded(lookedUp) ? SubmitRoad::ShowLoaded : SubmitRoad::LoadOther;
}

} // namespace tarvex
