#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "console/shell/user_interface.h"

namespace shell {
class TDLLRes;
class TQVXSiteManager;
class TQVXUnitItem;
}  // namespace shell

struct IQVXUnitObj;

namespace views {

class TUnitViewPanelList;

// The group letters of a card for a unit type ("MLOPFTR" for the largest models) and the
// colour (0x00BBGGRR) of a marked letter; white for an unknown one.
QString CardLetters(int unitType);
std::uint32_t LetterColor(QChar letter);
// The resource bitmap of a unit type's card picture.
int CardPictureId(int unitType);

// One unit's card in the site view: caption, picture, a box per channel group, the name of the
// channel whose routing is shown and the link through which the site is connected. Painted.
// GUI thread; made and freed by its list.
class TUnitViewPanel final : public QWidget {
  public:
    static constexpr int kHeight = 60;
    static constexpr int kLetterLeft = 38;
    static constexpr int kLetterStep = 15;
    static constexpr int kLetterTop = 25;
    static constexpr QSize kLetterSize{13, 14};

    TUnitViewPanel(TUnitViewPanelList& list, QWidget* host);

    void SetUnitItem(shell::TQVXUnitItem* item);

    shell::TQVXUnitItem* UnitItem() const { return m_item; }

    IQVXUnitObj* Unit() const { return m_unit; }

    void RefreshPicture();
    void RefreshCaption();
    void SetSelected(bool selected);

    bool Selected() const { return m_selected; }

    // Marks the groups of this card's unit that (unit, group, channel) is routed to or from;
    // the channel's own card also shows its name.
    void ShowRouting(shell::TQVXUnitItem* unit, int group, int channel);
    void HighlightLetter(QChar letter);
    void ClearHighlights();

    QString Caption() const { return m_caption; }

    QString RoutedName() const { return m_routedName; }

    QString ConnectionText() const { return m_connection; }

    QString Letters() const { return m_letters; }

    // Whether the letter box at `index` is marked.
    bool Marked(int index) const { return m_marked.at(static_cast<std::size_t>(index)); }

    // Where the letter box at `index` is drawn.
    QRect LetterRect(int index) const;

    int Index = -1;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    // A rectangle of the card's design, where it lies on the card as shown.
    QRect Place(const QRect& design) const;
    int RoutedNameWidth() const;

    TUnitViewPanelList& m_list;
    shell::TQVXUnitItem* m_item = nullptr;
    IQVXUnitObj* m_unit = nullptr;
    QString m_caption;
    QString m_letters;
    std::vector<bool> m_marked;
    QString m_routedName;
    QString m_connection;
    QPixmap m_picture;
    bool m_selected = false;
};

// The cards of the shown site, in a column on `host` ordered by unit type and device id.
class TUnitViewPanelList {
  public:
    TUnitViewPanelList(QWidget& host,
                       shell::TQVXSiteManager& manager,
                       const shell::TDLLRes* resources,
                       const shell::TUserInterface& ui);
    ~TUnitViewPanelList();

    TUnitViewPanel* Add(shell::TQVXUnitItem* item, bool sort);
    void Clear();
    void Remove(const shell::TQVXUnitItem* item);
    void Sort();
    TUnitViewPanel* FindByUnit(const IQVXUnitObj* unit) const;

    int Count() const { return static_cast<int>(m_cards.size()); }

    TUnitViewPanel* Items(int index) const { return m_cards.at(static_cast<std::size_t>(index)); }

    void ClearHighlights();
    void ShowRoutingAll(shell::TQVXUnitItem* unit, int group, int channel);
    void RefreshCaptions();

    bool AnyCardFocused() const { return m_focused; }

    TUnitViewPanel* Selected() const { return m_selected; }

    shell::TQVXSiteManager& Manager() const { return m_manager; }

    const shell::TDLLRes* Resources() const { return m_resources; }

    const shell::TUserInterface& UserInterface() const { return m_ui; }

  private:
    friend class TUnitViewPanel;

    void Free(TUnitViewPanel* card);

    QWidget& m_host;
    shell::TQVXSiteManager& m_manager;
    const shell::TDLLRes* m_resources;
    const shell::TUserInterface m_ui;
    std::vector<TUnitViewPanel*> m_cards;
    TUnitViewPanel* m_selected = nullptr;
    bool m_focused = false;
};

}  // namespace views
