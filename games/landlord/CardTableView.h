// The card table of 视频斗地主: green felt in a wooden frame, the three seats (the player at the
// bottom with his hand face up, the others at the sides with their cards face down and their
// counts), the bottom cards, each seat's last bid or play, whose turn it is with its countdown,
// and the result panel with the score changes. The player picks cards of his hand by clicking.
#pragma once

#include <QElapsedTimer>
#include <QRect>
#include <QWidget>
#include <optional>
#include <set>
#include <vector>

#include "games/landlord/rules/LandlordProtocol.h"

namespace zenvo::games::landlord {

class CardTableView final : public QWidget {
  Q_OBJECT

 public:
  explicit CardTableView(QWidget* parent = nullptr);

  // The table as the service last showed it; the countdown starts anew with it.
  void ShowTable(const TableRecord& table);
  const std::optional<TableRecord>& Table() const { return m_table; }

  // The cards of the hand the player has picked.
  Cards Selected() const;
  void Select(const Cards& cards);
  void ClearSelection();

  // Seconds left of the current turn (counting down from the last table).
  int SecondsLeft() const;

  QSize sizeHint() const override { return {700, 660}; }

 signals:
  void SelectionChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  // Seats on screen: 0 the player (bottom), 1 the next player (right), 2 the one after (left).
  int ChairOfSeat(int seat) const;
  std::vector<QRect> HandRects() const;

  std::optional<TableRecord> m_table;
  std::set<Card> m_selected;
  QElapsedTimer m_shownAt;
};

}  // namespace zenvo::games::landlord
