// Pictures of the kit for review, left under the build folder's artifacts/, with a few checks
// that the artwork they show was found.
#include "tests/support/ScreenshotSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/ui_tables/TableTestSupport.h"

#include "platform/foundation/DeviceInfo.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InformationPanel.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewSupport.h"

#include <QDir>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace platform;
using korvane::test::spinUntil;

namespace {

// Sets a screen scale of 2 and empties the image cache before each picture, so images named in the
// test are loaded again rather than reused from an earlier test.
class Pictures : public testing::Test
{
protected:
    void SetUp() override
    {
        DeviceInfo::setScreenScale(2);
        Image::clearCache();
    }

    // Shows the window, waits until `settled`, and saves it at scale 2.
    QImage save(QWidget &window, const QString &name, const std::function<bool()> &settled = {})
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        if (settled) {
            EXPECT_TRUE(spinUntil(settled)) << name.toStdString();
        }
        // Processes pending events once more before rendering, after any wait for the settled
        // condition.
        QCoreApplication::processEvents();
        // The picture is twice the window's size in pixels with a device pixel ratio of 2, so
        // widgets draw in logical coordinates and each point covers 2 x 2 pixels. A QImage starts
        // uninitialised, so it is filled with white first.
        QImage shot(window.size() * 2, QImage::Format_ARGB32_Premultiplied);
        shot.setDevicePixelRatio(2);
        shot.fill(Qt::white);
        window.render(&shot);
        // Saved under the artifacts folder; the image is also returned so tests can probe pixels
        // at doubled coordinates.
        EXPECT_TRUE(shot.save(QDir(korvane::test::artifactsDir()).filePath(name)));
        return shot;
    }
};

// Rows of the pictures: each row says how its cell looks.
struct Row
{
    QString title;
    QString detail;
    // Subtitle is the default style; rows that give only a title and detail get subtitle cells.
    TableViewCellStyle style = TableViewCellStyle::Subtitle;
    TableViewCellAccessoryType accessory = TableViewCellAccessoryType::None;
    // A factory rather than a widget, so each cell that is built gets a fresh accessory widget.
    std::function<QWidget *()> accessoryView = {};
    // An empty name means the cell gets no image.
    QString image = {};
};

// Serves as both data source and delegate of a table, answering from the rows, headers and flags
// the test fills in.
class PictureSource : public QObject, public TableViewDataSource, public TableViewDelegate
{
public:
    int numberOfSectionsInTableView(TableView *) override { return int(sections.size()); }
    int numberOfRowsInSection(TableView *, int section) override { return int(sections[size_t(section)].size()); }
    TableViewCell *cellForRowAtIndexPath(TableView *, const IndexPath &path) override
    {
        const Row &row = sections[size_t(path.section)][size_t(path.row)];
        auto *cell = new TableViewCell(row.style);
        cell->textLabel()->setText(row.title);
        // The detail label is only set when the cell's style provides one.
        if (cell->detailTextLabel())
            cell->detailTextLabel()->setText(row.detail);
        cell->setAccessoryType(row.accessory);
        if (row.accessoryView)
            cell->setAccessoryView(row.accessoryView());
        if (!row.image.isEmpty())
            cell->imageView()->setImage(Image::named(row.image));
        return cell;
    }
    // QStringList::value returns an empty string past the end of the list, so sections without a
    // header or footer get an empty title.
    QString titleForHeaderInSection(TableView *, int section) override { return headers.value(section); }
    QString titleForFooterInSection(TableView *, int section) override { return footers.value(section); }
    bool canEditRowAtIndexPath(TableView *, const IndexPath &) override { return editable; }
    bool canMoveRowAtIndexPath(TableView *, const IndexPath &) override { return movable; }
    qreal heightForRowAtIndexPath(TableView *, const IndexPath &path) override
    {
        // Subtitle rows are 52 pt tall and all others 44 pt.
        return sections[size_t(path.section)][size_t(path.row)].style == TableViewCellStyle::Subtitle ? 52 : 44;
    }

    std::vector<std::vector<Row>> sections;
    QStringList headers, footers;
    bool editable = false;
    bool movable = false;
};

// Returns a new switch with no parent, already set to the given state, for use as a cell
// accessory.
Switch *switchOn(bool on)
{
    auto *s = new Switch;
    s->setOn(on);
    return s;
}

} // namespace

TEST_F(Pictures, PlainTable)
{
    PictureSource source;
    using A = TableViewCellAccessoryType;
    source.headers = {QStringLiteral("Aircraft registration alerts"), QStringLiteral("Squawk alerts")};
    source.sections = {
        {{"G-VSUN", "Aircraft registration alert", TableViewCellStyle::Subtitle, A::DisclosureIndicator},
         {"G-ABCD", "Aircraft registration alert - location specific", TableViewCellStyle::Subtitle,
          A::DisclosureIndicator},
         {"N12345", "Aircraft registration alert", TableViewCellStyle::Subtitle, A::DisclosureIndicator}},
        {{"7700", "Squawk alert", TableViewCellStyle::Subtitle, A::DisclosureIndicator},
         {"Airline", "BAW", TableViewCellStyle::Value1, A::None},
         {"Type", "B744", TableViewCellStyle::Value2, A::None},
         {"Heathrow", QString(), TableViewCellStyle::Default, A::Checkmark, {}, QStringLiteral("home.png")},
         {"Gatwick", QString(), TableViewCellStyle::Default, A::DetailDisclosureButton}}};
    QWidget window;
    window.resize(390, 480);
    auto *table = new TableView(TableViewStyle::Plain, &window);
    table->setGeometry(window.rect());
    table->setDataSource(&source);
    table->setDelegate(&source);
    // Selects the second row of the first section before the picture is taken.
    table->selectRowAtIndexPath({0, 1}, false, TableViewScrollPosition::None);
    const QImage shot = save(window, QStringLiteral("ui_tables_plain.png"));
    // The chevron is drawn: grey pixels near the right edge of the first row.
    bool chevron = false;
    // Scans logical y 23 to 75 (a 52 pt subtitle row starting at 23) and logical x 355 to 375,
    // doubled for the scale-2 picture; any pixel with a grey value below 200 counts as drawn.
    for (int y = 23 * 2; y < (23 + 52) * 2; ++y)
        for (int x = 355 * 2; x < 375 * 2; ++x)
            chevron |= qGray(shot.pixel(x, y)) < 200;
    EXPECT_TRUE(chevron);
}

TEST_F(Pictures, GroupedTableWithHeadersFootersAndAccessories)
{
    PictureSource source;
    using A = TableViewCellAccessoryType;
    // Each call builds a new two-segment control, returned as a QWidget pointer to match the
    // accessory-view factory.
    auto segments = [] {
        auto *control = new SegmentedControl({QStringLiteral("ICAO"), QStringLiteral("IATA")});
        control->setSegmentedControlStyle(SegmentedControlStyle::Bar);
        control->setSelectedSegmentIndex(1);
        control->resize(140, 30);
        return static_cast<QWidget *>(control);
    };
    source.headers = {QString(), QStringLiteral("Map"), QStringLiteral("Display")};
    source.footers = {QString(), QStringLiteral("Trails show where each aircraft has flown."),
                      QStringLiteral("Korvane v3.4.0")};
    source.sections = {
        {{"Manage Alerts", "", TableViewCellStyle::Default, A::DisclosureIndicator},
         {"Open Help", "", TableViewCellStyle::Default, A::DisclosureIndicator}},
        {{"Show History Track", "Display plane trails", TableViewCellStyle::Subtitle, A::None,
          [] { return switchOn(true); }},
         {"Move Planes", "Animates planes between data updates", TableViewCellStyle::Subtitle, A::None,
          [] { return switchOn(false); }}},
        {{"Airport Codes", "", TableViewCellStyle::Default, A::None, segments},
         {"Measurements", "Metric", TableViewCellStyle::Value1, A::None},
         {"Aviation charts", "", TableViewCellStyle::Default, A::Checkmark},
         {"Gatwick", "", TableViewCellStyle::Default, A::DetailDisclosureButton}}};
    QWidget window;
    window.resize(390, 700);
    auto *table = new TableView(TableViewStyle::Grouped, &window);
    table->setGeometry(window.rect());
    table->setDataSource(&source);
    table->setDelegate(&source);
    const QImage shot = save(window, QStringLiteral("ui_tables_grouped.png"));
    // The cloth shows at the left margin and is not flat.
    QSet<QRgb> cloth;
    for (int y = 0; y < 200; ++y)
        cloth.insert(shot.pixel(6, y));
    EXPECT_GT(cloth.size(), 3);
}

TEST_F(Pictures, EditingMode)
{
    PictureSource source;
    source.editable = true;
    source.movable = true;
    source.sections.resize(1);
    for (const char *name : {"Heathrow", "Gatwick", "Stansted", "Luton", "London City"})
        source.sections[0].push_back({name, "51.5, -0.127", TableViewCellStyle::Subtitle});
    QWidget window;
    window.resize(390, 320);
    auto *table = new TableView(TableViewStyle::Plain, &window);
    table->setGeometry(window.rect());
    table->setDataSource(&source);
    table->setDelegate(&source);
    // The window is shown before editing is turned on, so the table has built its cells.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    table->setEditing(true);
    // A pending deletion on the second row, as after a press on its delete control.
    TableViewCell *cell = table->cellForRowAtIndexPath({0, 1});
    // The click goes to the table's viewport, so the delete control's centre is mapped from the
    // cell into viewport coordinates.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      cell->mapTo(table->viewport(), cell->deleteControlRect().center()));
    EXPECT_TRUE(cell->isShowingDeleteConfirmation());
    save(window, QStringLiteral("ui_tables_editing.png"));
}

TEST_F(Pictures, Controls)
{
    QWidget window;
    window.resize(390, 470);
    auto *backdrop = new QWidget(&window);
    backdrop->setGeometry(window.rect());
    backdrop->setAutoFillBackground(true);
    QPalette palette = backdrop->palette();
    // The backdrop's window brush is the "Cloth" image, painted behind all the controls.
    palette.setBrush(QPalette::Window, QBrush(Image::named(QStringLiteral("Cloth")).image()));
    backdrop->setPalette(palette);

    auto *area = new SegmentedControl({QStringLiteral("Anywhere"), QStringLiteral("Location")}, backdrop);
    area->setGeometry(20, 20, 350, 44);
    area->setSelectedSegmentIndex(1);
    auto *kinds = new SegmentedControl({QStringLiteral("Squawk"), QStringLiteral("Type"), QStringLiteral("Airline")},
                                       backdrop);
    kinds->insertSegmentWithTitle(QStringLiteral("Reg"), 3, false);
    kinds->setGeometry(20, 76, 350, 44);
    auto *colours = new SegmentedControl(backdrop);
    colours->setSegmentedControlStyle(SegmentedControlStyle::Bar);
    for (const char *name : {"red-block.png", "yellow-block.png", "black-block.png", "white-block.png"})
        colours->insertSegmentWithImage(Image::named(QString::fromLatin1(name)), colours->numberOfSegments());
    colours->setSelectedSegmentIndex(0);
    colours->setEnabled(false, 3);
    colours->setGeometry(20, 132, 350, 30);

    auto *on = new Switch(backdrop);
    on->move(20, 180);
    on->setOn(true);
    auto *off = new Switch(backdrop);
    off->move(120, 180);

    auto *empty = new TextField(backdrop);
    empty->setPlaceholderText(QStringLiteral("Enter part or full squawk"));
    empty->setGeometry(20, 230, 350, 31);
    auto *typed = new TextField(backdrop);
    typed->setAutocapitalizationType(AutocapitalizationType::AllCharacters);
    typed->setClearButtonMode(TextFieldViewMode::Always);
    typed->setText(QStringLiteral("G-VSUN"));
    typed->setGeometry(20, 275, 350, 31);
    auto *secret = new TextField(backdrop);
    secret->setSecureTextEntry(true);
    secret->setText(QStringLiteral("password"));
    secret->setGeometry(20, 320, 350, 31);
    auto *plain = new TextField(backdrop);
    plain->setBorderStyle(TextBorderStyle::None);
    plain->setPlaceholderText(QStringLiteral("..."));
    plain->setGeometry(20, 365, 350, 31);
    // Under Always the clear button shows even though the field does not have focus.
    EXPECT_TRUE(typed->isClearButtonShown());
    save(window, QStringLiteral("ui_controls.png"));
}

TEST_F(Pictures, ProgressOverlayWithCheck)
{
    auto source = uitables::RowSource::numbered(20);
    QWidget window;
    window.resize(390, 500);
    auto *table = new TableView(TableViewStyle::Plain, &window);
    table->setGeometry(window.rect());
    table->setDataSource(source.get());
    auto *hud = ProgressHUD::showHUDAddedTo(&window, false);
    hud->setMode(ProgressHUDMode::CustomView);
    hud->setCustomView(Image::named(QStringLiteral("check.png")));
    hud->setLabelText(QStringLiteral("Added alert..."));
    save(window, QStringLiteral("ui_hud_check.png"));

    // A second overlay is added before the first is hidden; the picture is taken only once the
    // first is no longer visible, so it shows the spinner overlay.
    auto *spinner = ProgressHUD::showHUDAddedTo(&window, false);
    hud->hide(false);
    spinner->setLabelText(QStringLiteral("Deleting alert..."));
    spinner->setDetailsLabelText(QStringLiteral("The list is fetched again afterwards"));
    save(window, QStringLiteral("ui_hud_spinner.png"), [&] { return !hud->isVisible(); });
}

TEST_F(Pictures, ActionSheets)
{
    // Builds a fresh window and table for each of two variations: dark, with a translucent black
    // style, and light, with a title.
    for (const bool dark : {true, false}) {
        auto source = uitables::RowSource::numbered(20);
        QWidget window;
        window.resize(390, 600);
        auto *table = new TableView(TableViewStyle::Plain, &window);
        table->setGeometry(window.rect());
        table->setDataSource(source.get());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto *sheet = new ActionSheet(dark ? QString() : QStringLiteral("Share this sighting"), nullptr,
                                      QStringLiteral("Cancel"), dark ? QStringLiteral("Clear cache") : QString(),
                                      {dark ? QStringLiteral("Deselect all charts") : QStringLiteral("Twitter")});
        if (dark)
            sheet->setActionSheetStyle(ActionSheetStyle::BlackTranslucent);
        sheet->showInView(table);
        save(window, dark ? QStringLiteral("ui_action_sheet.png") : QStringLiteral("ui_action_sheet_light.png"),
             [&] { return sheet->sheetRect().bottom() == window.height() - 1; });
    }
}

TEST_F(Pictures, InformationPanels)
{
    QWidget window;
    window.resize(390, 420);
    const struct
    {
        InformationPanelType type;
        const char *title;
        const char *subtitle;
    } panels[] = {{InformationPanelType::Information, "Home Location Set",
                   "When you next start the app it will zoom to this location. \n Heathrow"},
                  {InformationPanelType::Notice, "Alert!", "This aircraft is no longer visible."},
                  {InformationPanelType::Error, "Failed", "The alert could not be changed."}};
    QList<InformationPanel *> shown;
    // Each backdrop is 140 pt tall, stacked at y 0, 140 and 280, with one panel shown in each.
    int y = 0;
    for (const auto &p : panels) {
        auto *view = new korvane::test::MapBackdrop(&window);
        view->setGeometry(0, y, 390, 140);
        y += 140;
        shown << InformationPanel::showPanelInView(view, p.type, QString::fromUtf8(p.title),
                                                   QString::fromUtf8(p.subtitle), 0);
    }
    // The picture waits until every panel's y within its view is 0.
    save(window, QStringLiteral("ui_information_panel.png"), [&] {
        for (InformationPanel *panel : shown)
            if (panel->y() != 0)
                return false;
        return true;
    });
}
