/*
 * Asks the size of a saved chart picture with two exclusive radio buttons: one for the chart's
 * size on screen, one for a size typed into two spin boxes. The constructor checks the typed
 * choice only when a valid, non-empty earlier size is passed in. The spin boxes are enabled only
 * while that choice is checked. Once the dialog is accepted, PictureSize gives either the spin box
 * values or the stored window size, and SizeChosen tells which one applies.
 */
#include "uPictureSize.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "uAppServices.h"
#include "uViewSettings.h"

TPictureSizeFrm::TPictureSizeFrm(const TAppServices& services, QSize windowSize, QSize chosen, QWidget* parent)
    : QDialog(parent), FWindowSize(windowSize) {
  setObjectName(QStringLiteral("PictureSizeFrm"));
  setWindowTitle(services.Text("圖片尺寸", "Picture size", "图片尺寸"));
  auto* layout = new QVBoxLayout(this);

  rbWindowSize = new QRadioButton(
      services
          .Text("與窗口相同(%1 × %2 像素)", "The chart's size on screen (%1 × %2 pixels)", "与窗口相同(%1 × %2 像素)")
          .arg(windowSize.width())
          .arg(windowSize.height()),
      this);
  rbWindowSize->setObjectName(QStringLiteral("rbWindowSize"));
  layout->addWidget(rbWindowSize);

  auto* row = new QHBoxLayout;
  rbChosenSize = new QRadioButton(services.Text("指定尺寸:", "This size:", "指定尺寸:"), this);
  rbChosenSize->setObjectName(QStringLiteral("rbChosenSize"));
  row->addWidget(rbChosenSize);
  auto spin = [&](const char* name, int value, const QString& accessible) {
    auto* s = new QSpinBox(this);
    s->setObjectName(QLatin1String(name));
    // setValue clamps to this range, so a window or earlier size outside it shows as the nearest
    // bound.
    s->setRange(kPictureSideMin, kPictureSideMax);
    s->setValue(value);
    s->setSuffix(services.Text(" 像素", " px", " 像素"));
    s->setAccessibleName(accessible);
    return s;
  };
  // With no earlier size, the fields start at the window's size, so switching to a typed size
  // begins from what is on screen.
  const QSize start = chosen.isValid() && !chosen.isEmpty() ? chosen : windowSize;
  spnWidth = spin("spnWidth", start.width(), services.Text("寬度", "Width", "宽度"));
  spnHeight = spin("spnHeight", start.height(), services.Text("高度", "Height", "高度"));
  row->addWidget(spnWidth);
  row->addWidget(new QLabel(QStringLiteral("×"), this));
  row->addWidget(spnHeight);
  row->addStretch(1);
  layout->addLayout(row);

  // The size fields follow the choice however it is made (mouse, keys, a screen reader's action).
  connect(rbChosenSize, &QRadioButton::toggled, this, [this](bool on) {
    spnWidth->setEnabled(on);
    spnHeight->setEnabled(on);
  });
  const bool typed = chosen.isValid() && !chosen.isEmpty();
  rbChosenSize->setChecked(typed);
  rbWindowSize->setChecked(!typed);
  // Set directly as well: when typed is false the button starts unchecked, setChecked(false) emits
  // no toggled, and the lambda would not run.
  spnWidth->setEnabled(typed);
  spnHeight->setEnabled(typed);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

QSize TPictureSizeFrm::PictureSize() const {
  // The spin values are read only for a typed size; the spin boxes keep them within the picture
  // side range.
  return SizeChosen() ? QSize(spnWidth->value(), spnHeight->value()) : FWindowSize;
}

bool TPictureSizeFrm::SizeChosen() const {
  return rbChosenSize->isChecked();
}
