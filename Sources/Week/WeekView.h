#pragma once
// The week pane: the header (title, range, distance, stepper, Google chip,
// insight), then the calendar-ask banner or the notice and the scrolling
// agenda, and the event and gap sheets. It draws from its `WeekPage` and
// forwards clicks to it; showing and hiding it starts and stops the page's
// refresh work.

#include "Sources/Week/AgendaLayout.h"
#include "Sources/Week/WeekPage.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <memory>

class Animator;
class QGraphicsOpacityEffect;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;
class QLabel;

namespace Week {

// The agenda of the seven days, painted from an `AgendaLayout`.
class AgendaView : public QWidget {
    Q_OBJECT
public:
    explicit AgendaView(WeekPage &page, QWidget *parent = nullptr);
    void relayout();
    const AgendaLayout *agendaLayout() const { return m_layout.get(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void leaveEvent(QEvent *) override;
    bool event(QEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    WeekPage &m_page;
    std::unique_ptr<AgendaLayout> m_layout;
    const AgendaLayout::Item *m_hovered = nullptr;
    int m_layoutWidth = -1;
};

// A sheet over the week window: window-modal, 480 wide; Escape closes it.
class WeekSheet : public QDialog {
    Q_OBJECT
public:
    explicit WeekSheet(QWidget *parent);
    QVBoxLayout *column() const { return m_column; }

private:
    QVBoxLayout *m_column;
};

class WeekView : public QWidget {
    Q_OBJECT
public:
    explicit WeekView(WeekPage::Environment environment, QWidget *parent = nullptr);
    ~WeekView() override;

    WeekPage &page() { return *m_page; }
    AgendaView *agenda() const { return m_agenda; }
    QWidget *calendarAsk() const { return m_ask; }
    WeekSheet *sheet() const { return m_sheet; }
    // The agenda's opacity while a week change fades in (1 at rest).
    double agendaOpacity() const;
    // Redraws everything from the page.
    void refresh();

protected:
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    void rebuildHeader();
    void rebuildNotice();
    void syncSheets();
    QWidget *makeGoogleChip();
    QWidget *makeCalendarAsk();
    WeekSheet *makeEventSheet(const DayEvent &event);
    WeekSheet *makeGapSheet(const TimeSlot &gap);

    WeekPage *m_page;
    QWidget *m_header;
    QHBoxLayout *m_headerRow;
    QWidget *m_notice;
    QWidget *m_ask = nullptr;
    QScrollArea *m_scroll;
    AgendaView *m_agenda;
    QVBoxLayout *m_root;
    QPointer<WeekSheet> m_sheet;
    std::optional<QString> m_sheetKey;
    std::optional<QDateTime> m_shownWeek;
    std::optional<GapBody> m_sheetBody;
    // The week change's fade (none with reduced motion).
    QGraphicsOpacityEffect *m_fade;
    Animator *m_fadeAnimator;
};

} // namespace Week
