#pragma once
// A label with its own font, text colour and background, and a label that
// behaves as a hyperlink: blue and underlined at rest, red while the pointer
// is over it, with the pointing hand; a click emits Clicked(). The link takes
// the keyboard focus too (Tab), shows it, and Space or Enter clicks it; an
// access key in its text ("查看文件(&V)") clicks it as well.
#include <QColor>
#include <QLabel>

class CStaticLabel : public QLabel {
    Q_OBJECT

public:
    explicit CStaticLabel(QWidget* parent = nullptr);
    explicit CStaticLabel(const QString& text, QWidget* parent = nullptr);

    // Each change starts from the current font, so changes accumulate.
    void SetPointSize(int points);
    void SetBold(bool on);
    void SetUnderline(bool on);
    void SetTextColor(const QColor& color);
    void SetBackgroundColor(const QColor& color);  // invalid: the parent's background

private:
    void ApplyColors();

    QColor textColor_;
    QColor background_;
};

class CStaticLink : public CStaticLabel {
    Q_OBJECT

public:
    explicit CStaticLink(QWidget* parent = nullptr);
    explicit CStaticLink(const QString& text, QWidget* parent = nullptr);

    static QColor NormalColor() { return QColor(0, 0, 255); }

    // What a click does (a screen reader's press action).
    void Click() { Activate(); }
    static QColor HoverColor() { return QColor(255, 0, 0); }

signals:
    void Clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Init();
    void ShowState(bool hovered);
    void Activate();

    bool hover_ = false;
    bool pressed_ = false;
};
