#pragma once

// A panel's label. One that may shrink ("elide" in the layout file) asks for its whole text when
// there is room and makes do with a few letters when there is not: its text is then cut with an
// ellipsis and shown whole in its tooltip. Paths and the texts that grow while a copy runs are such
// labels, so that a narrow column never pushes a control out of its panel.

#include <QLabel>

namespace tolva {

class TPanelLabel : public QLabel {
    Q_OBJECT
public:
    explicit TPanelLabel(QWidget* parent = nullptr) : QLabel(parent) {}

    void SetMayShrink(bool mayShrink);
    bool MayShrink() const { return mayShrink_; }
    /// Whether the text is shown cut for want of room.
    bool Elided() const;

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    bool mayShrink_ = false;
};

} // namespace tolva
