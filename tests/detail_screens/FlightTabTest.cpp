#include "tests/detail_screens/DetailScreenHarness.h"

#include "core/analytics/kvAnalyticsManager.h"
#include "core/detail/KVPlaneFlightChartData.h"
#include "core/lookup/KVFlightDataManager.h"
#include "core/settings/kvSettingsManager.h"
#include "detail/cells/KVDetailValueLabel.h"
#include "detail/cells/KVPlaneOverviewRouteViewCell.h"
#include "detail/tabs/flight/KVPlaneFlightChartLegendView.h"
#include "detail/tabs/flight/KVPlaneFlightChartViewController.h"
#include "detail/tabs/flight/KVPlaneFlightOperationViewCell.h"
#include "detail/tabs/flight/KVPlaneFlightOverviewViewCell.h"
#include "detail/tabs/flight/KVPlaneFlightScheduleViewCell.h"
#include "detail/tabs/flight/KVPlaneFlightViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ChartView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewSupport.h"
#include "ui/KVMapWarningOverlay.h"

#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QTest>

#include <cmath>

using namespace korvane::test;
using Row = KVPlaneFlightViewController::Row;

namespace {

constexpr int kFlightTab = 2;

// The graph's numeric points in key order, in the reply's units.
QList<QPair<double, double>> graphPoints(const QJsonObject &metadata)
{
    QList<QPair<double, double>> out;
    const QJsonObject graph = metadata.value("graph").toObject();
    for (const QString &key : graph.keys())
        out.append({graph.value(key)["altitude"].toDouble(), graph.value(key)["speed"].toDouble()});
    return out;
}

class FlightTabTest : public DetailScreenHarness
{
protected:
    void TearDown() override
    {
        kvSettingsManager::sharedInstance().setMeasureType(0);
        DetailScreenHarness::TearDown();
    }

    KVPlaneFlightViewController *tab() const
    {
        return dynamic_cast<KVPlaneFlightViewController *>(screen->allControllers().value(kFlightTab).data());
    }

    // Resizes the screen to the width and answers the inline chart, or null (with a failure)
    // when none is shown.
    platform::ChartView *shownChartAt(int width)
    {
        screen->view()->resize(width, 1200);
        QCoreApplication::processEvents();
        platform::ChartView *chart = tab()->chart();
        EXPECT_TRUE(chart && chart->isVisible()) << "no inline chart shown at width " << width;
        return chart && chart->isVisible() ? chart : nullptr;
    }

    // Shows the Flight tab tall enough for all eight rows, at the screen's width or the one given.
    void showFlightTab(int width = 320)
    {
        auto *tabs = screen->tabBarController();
        const auto controllers = tabs->viewControllers();
        for (int i = 0; i < controllers.size(); ++i)
            if (!controllers[i]->childViewControllers().isEmpty()
                && controllers[i]->childViewControllers().first() == tab())
                tabs->setSelectedIndex(i);
        screen->view()->resize(width, 1200);
        QCoreApplication::processEvents();
    }

    // Opens the screen for the row at a phone's and at a tablet's width, shows the Flight tab
    // (so that row 0 is made and laid out before its area has been shown), then resizes the
    // window wider, narrower and back, and runs the check at each width.
    void atOpenedAndResizedWidths(const FeedRow &row, const std::function<void(int width)> &check)
    {
        for (const int opened : {390, 768}) {
            SCOPED_TRACE(opened);
            open(row, false, opened);
            showFlightTab(opened);
            for (const int width : {opened, 1024, 330, opened}) {
                SCOPED_TRACE(width);
                screen->view()->resize(width, 1200);
                QCoreApplication::processEvents();
                check(width);
            }
            delete screen;
            screen = nullptr;
        }
    }

    template <typename Cell = KVDetailTableViewCell> Cell *cellAt(Row r) { return cellOf<Cell>(kFlightTab, r); }

    KVPlaneFlightOverviewViewCell *chartCell() { return cellAt<KVPlaneFlightOverviewViewCell>(Row::General); }

    // The chart's points of one series as y values in order.
    QList<double> plotted(int series)
    {
        QList<double> out;
        if (tab() && tab()->chart())
            for (const QPointF &p : tab()->chart()->pointsOfSeries(series))
                out.append(p.y());
        return out;
    }

    void metadataFault(const std::function<void(feedsim::FaultSpec &)> &set)
    {
        feedsim::FaultSpec spec;
        set(spec);
        apiServer->setFault(feedsim::Endpoint::Metadata, spec);
    }

    // The presented full-screen chart, or null.
    KVPlaneFlightChartViewController *presentedChart()
    {
        for (platform::ViewController *from : {static_cast<platform::ViewController *>(tab()),
                                                static_cast<platform::ViewController *>(screen)}) {
            auto *nav = dynamic_cast<platform::NavigationController *>(from->presentedViewController());
            if (nav && !nav->viewControllers().isEmpty())
                return dynamic_cast<KVPlaneFlightChartViewController *>(nav->viewControllers().first());
        }
        return nullptr;
    }
};

// Row 0's airline text of some airlines the simulator flies: the name and radio callsign.
const QHash<QString, QString> kAirlineTexts = {
    {"BAW", "British Airways (SPEEDBIRD)"}, {"DLH", "Lufthansa (LUFTHANSA)"},
    {"AAL", "American Airlines (AMERICAN)"}, {"UAL", "United Airlines (UNITED)"},
    {"AFR", "Air France (AIRFRANS)"},        {"KLM", "KLM Royal Dutch Airlines (KLM)"},
    {"EZY", "easyJet (EASY)"},               {"RYR", "Ryanair (RYANAIR)"},
    {"DAL", "Delta Air Lines (DELTA)"},      {"SWA", "Southwest Airlines (SOUTHWEST)"},
    {"UAE", "Emirates (EMIRATES)"},          {"THY", "Turkish Airlines (TURKAIR)"},
};

TEST_F(FlightTabTest, FullMetadataFillsEveryRowAndTheChart)
{
    QJsonObject meta;
    QString airlineText;
    const FeedRow row = findPlane([&](const QJsonObject &m, const QJsonArray &) {
        meta = m;
        const QJsonArray record = m.value("route").toArray();
        return m.value("route").isArray() && m.value("status").isArray() && graphPoints(m).size() > 3
               // Both terminals known and different, so each must come from its own member.
               && !record[82].toString().isEmpty() && !record[83].toString().isEmpty()
               && record[82].toString() != record[83].toString();
    });
    for (auto it = kAirlineTexts.begin(); it != kAirlineTexts.end() && airlineText.isEmpty(); ++it)
        if (row.planeFlightNo.startsWith(it.key()))
            airlineText = it.value();
    open(row, false);
    showFlightTab();
    const KVPlaneDetailModel &model = screen->model();
    const QJsonArray record = meta.value("route").toArray();

    if (!airlineText.isEmpty())
        EXPECT_EQ(texts(cellAt<>(Row::General)), (QStringList{airlineText, row.planeActualFlightNo}));
    else
        EXPECT_EQ(texts(cellAt<>(Row::General)).value(1), row.planeActualFlightNo);
    auto *route = cellAt<KVPlaneOverviewRouteViewCell>(Row::Route);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->fromText(), model.routeList(row.planeRoute).value(0));
    const QStringList extra = texts(cellAt<>(Row::ExtraRoute));
    ASSERT_EQ(extra.size(), 3);
    EXPECT_EQ(extra[0], KVFlightDataManager::sharedInstance().formattedDistanceWithValue(
                            model.oagData()->value("distance").toString().toDouble()));
    // Departure terminal, then arrival terminal.
    EXPECT_EQ(extra[1], record[82].toString());
    EXPECT_EQ(extra[2], record[83].toString());
    EXPECT_EQ(texts(cellAt<>(Row::Speed)), (QStringList{model.speedWithKts(), model.altitude()}));

    const QStringList schedule = texts(cellAt<>(Row::Schedule));
    const QString dep = record[12].toString();
    EXPECT_EQ(schedule.value(0), dep.left(2) + ":" + dep.mid(2));
    const QVariant statusCode = meta.value("status").toArray()[0].toVariant();
    EXPECT_EQ(schedule.value(2), KVFlightDataManager::sharedInstance().formattedFlightStatus(statusCode));
    EXPECT_EQ(cellAt<>(Row::Schedule)->valueLabels()[2]->textColor(),
              KVFlightDataManager::sharedInstance().colorForFlightStatus(statusCode));
    EXPECT_NE(schedule.value(3), "");

    const QStringList operation = texts(cellAt<>(Row::Operation));
    EXPECT_EQ(operation, [&] {
        QStringList expected;
        for (const QVariant &v : tab()->operationValues())
            expected.append(v.toString());
        return expected;
    }());
    EXPECT_EQ(tableOf(kFlightTab)->rectForRowAtIndexPath({0, Row::Operation}).height(),
              KVPlaneFlightOperationViewCell::heightWithData(tab()->operationValues()));

    const QStringList aircraft = texts(cellAt<>(Row::Aircraft));
    EXPECT_EQ(aircraft.value(0), row.planeType);
    const QStringList names = model.aircraftData();
    if (names.size() > 2)
        EXPECT_EQ(aircraft.value(2), names[0] + " " + names[1]);
    else
        EXPECT_EQ(aircraft.value(2), "N/A");

    // The chart: speed first against the right-hand axis, altitude against the main one.
    ASSERT_NE(tab()->chart(), nullptr);
    EXPECT_EQ(tab()->chart()->parentWidget(), chartCell()->chartContainerView());
    EXPECT_EQ(tab()->chart()->titleOfSeries(0), "Speed");
    EXPECT_EQ(tab()->chart()->yAxisOfSeries(0), tab()->chart()->allYAxes().last());
    EXPECT_EQ(tab()->chart()->yAxisOfSeries(1), tab()->chart()->yAxis());
    const auto points = graphPoints(meta);
    ASSERT_EQ(plotted(0).size(), points.size());
    EXPECT_NEAR(plotted(0).last(), points.last().second * KVPlaneFlightChartData::kKnotsToMph, 1e-6);
    EXPECT_DOUBLE_EQ(plotted(1).last(), points.last().first);
    EXPECT_EQ(platform::alpha(chartCell()->warningOverlay()), 0);

    screenshot(kFlightTab, "detail-flight.png");
}

// The reply's values reach the chart converted by the units setting.
TEST_F(FlightTabTest, MetricUnitsConvertTheChart)
{
    kvSettingsManager::sharedInstance().setMeasureType(1);
    QJsonObject meta;
    const FeedRow row = findPlane([&](const QJsonObject &m, const QJsonArray &) {
        meta = m;
        return graphPoints(m).size() > 3;
    });
    open(row, false);
    showFlightTab();
    const auto points = graphPoints(meta);
    ASSERT_EQ(plotted(1).size(), points.size());
    for (int i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(plotted(0)[i], points[i].second * 1.852, 1e-6);
        EXPECT_NEAR(plotted(1)[i], points[i].first * 0.3048, 1e-6);
    }
}

TEST_F(FlightTabTest, SparseMetadataLeavesTheScheduleRowsAndShowsTheLiveRoute)
{
    const FeedRow row = findPlane([](const QJsonObject &m, const QJsonArray &) {
        return !m.value("route").isArray() && m.value("aircraft").isObject();
    });
    open(row, false);
    showFlightTab();
    // No schedule: the rows keep what they had (nothing here).
    for (Row r : {Row::ExtraRoute, Row::Schedule, Row::Operation})
        for (const QString &text : texts(cellAt<>(r)))
            EXPECT_EQ(text, "") << int(r);
    auto *route = cellAt<KVPlaneOverviewRouteViewCell>(Row::Route);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->fromText(), screen->model().routeList(row.planeRoute).value(0));
    EXPECT_EQ(tableOf(kFlightTab)->rectForRowAtIndexPath({0, Row::Designator}).height(), 0);
    EXPECT_EQ(texts(cellAt<>(Row::Aircraft)).value(0), row.planeType);
    // The operation row measures six "N/A" texts.
    EXPECT_EQ(tableOf(kFlightTab)->rectForRowAtIndexPath({0, Row::Operation}).height(),
              113 + 2 * KVPlaneFlightOperationViewCell::classTextSize("N/A").height());
    screenshot(kFlightTab, "detail-flight-sparse.png");
}

// An empty metadata reply: no graph, so the "No Chart Data" notice; the full-screen chart still
// opens, with its axes and no points.
TEST_F(FlightTabTest, EmptyMetadataShowsNoChartDataAndAnEmptyFullScreenChart)
{
    const FeedRow row = findPlane([](const QJsonObject &m, const QJsonArray &) { return m.value("route").isArray(); });
    metadataFault([](feedsim::FaultSpec &s) { s.empty = true; });
    open(row, false);
    showFlightTab();
    ASSERT_TRUE(screen->model().metadata().has_value());
    EXPECT_EQ(texts(cellAt<>(Row::Aircraft)), (QStringList{"", "", ""}));
    EXPECT_EQ(texts(cellAt<>(Row::Speed)).size(), 2);
    ASSERT_NE(chartCell(), nullptr);
    EXPECT_EQ(platform::alpha(chartCell()->warningOverlay()), 1);
    EXPECT_TRUE(tab()->chartDataKeys().has_value());
    EXPECT_FALSE(tab()->chartData().has_value());
    EXPECT_FALSE(tab()->chart()->isVisible());
    screenshot(kFlightTab, "detail-flight-empty.png");
    // The notice stands in the middle of the chart area at each width.
    for (const int width : {390, 768, 330}) {
        SCOPED_TRACE(width);
        screen->view()->resize(width, 1200);
        QCoreApplication::processEvents();
        QWidget *area = chartCell()->chartContainerView();
        EXPECT_LE(std::abs(chartCell()->warningOverlay()->geometry().center().x() - area->rect().center().x()), 1);
        EXPECT_LE(std::abs(chartCell()->warningOverlay()->geometry().center().y() - area->rect().center().y()), 1);
    }
    showFlightTab();

    // On the platform map the button is there and opens the chart, even without points.
    EXPECT_TRUE(chartCell()->chartButton()->isVisible());
    QTest::mouseClick(chartCell()->chartButton(), Qt::LeftButton);
    KVPlaneFlightChartViewController *full = presentedChart();
    ASSERT_NE(full, nullptr);
    full->view();
    ASSERT_NE(full->chart(), nullptr);
    EXPECT_EQ(full->chart()->seriesCount(), 2);
    EXPECT_TRUE(full->chart()->pointsOfSeries(0).isEmpty());
}

// Points whose values are not numbers are left out of their line, never drawn at 0.
TEST_F(FlightTabTest, BadGraphPointsAreSkipped)
{
    const FeedRow row = findPlane([](const QJsonObject &m, const QJsonArray &) { return graphPoints(m).size() > 14; });
    metadataFault([](feedsim::FaultSpec &s) { s.badRows = true; });
    open(row, false);
    showFlightTab();
    const QVariantMap graph = screen->model().metadata()->value("graph").toMap();
    // What should be drawn: the numeric values in key order (QVariantMap keeps text order).
    int objects = 0;
    QList<double> speeds, altitudes;
    for (const QVariant &point : graph) {
        if (point.typeId() != QMetaType::QVariantMap)
            continue;
        ++objects;
        const double speed = KVPlaneFlightChartData::valueOf(point, "speed");
        const double altitude = KVPlaneFlightChartData::valueOf(point, "altitude");
        if (!std::isnan(speed))
            speeds.append(speed * KVPlaneFlightChartData::kKnotsToMph);
        if (!std::isnan(altitude))
            altitudes.append(altitude);
    }
    ASSERT_LT(altitudes.size(), objects);
    ASSERT_LT(speeds.size(), objects);
    EXPECT_EQ(tab()->chartData()->size(), objects);
    ASSERT_EQ(plotted(0).size(), speeds.size());
    ASSERT_EQ(plotted(1).size(), altitudes.size());
    for (int i = 0; i < speeds.size(); ++i)
        EXPECT_NEAR(plotted(0)[i], speeds[i], 1e-6) << i;
    for (int i = 0; i < altitudes.size(); ++i)
        EXPECT_DOUBLE_EQ(plotted(1)[i], altitudes[i]) << i;
}

// The metadata arrives after row 0's cell was made: the chart is set up again then, and the rows
// that read the metadata are filled.
TEST_F(FlightTabTest, LateMetadataBuildsTheChart)
{
    QJsonObject meta;
    const FeedRow row = findPlane([&](const QJsonObject &m, const QJsonArray &) {
        meta = m;
        return graphPoints(m).size() > 3 && m.value("route").isArray()
               && !m.value("aircraft").toObject().value("ICAO_Type").toString().isEmpty();
    });
    metadataFault([](feedsim::FaultSpec &s) { s.delayMs = 1500; });
    plane = QUILPlane::create(row);
    screen = new KVPlaneDetailViewController(plane);
    useMapEngine(KVMapEngine::AppleMap);
    screen->view()->show();
    showFlightTab();
    ASSERT_NE(chartCell(), nullptr);
    ASSERT_FALSE(screen->model().metadata().has_value());
    EXPECT_EQ(plotted(0).size(), 0);
    EXPECT_EQ(platform::alpha(chartCell()->warningOverlay()), 0); // still loading
    EXPECT_EQ(texts(cellAt<>(Row::Aircraft)), (QStringList{"", "", ""}));
    EXPECT_EQ(texts(cellAt<>(Row::Schedule)).value(0), "");

    ASSERT_TRUE(spinUntil([&] { return screen->model().metadata().has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(texts(cellAt<>(Row::Aircraft)).value(0), meta.value("aircraft").toObject().value("ICAO_Type").toString());
    const QString dep = meta.value("route").toArray()[12].toString();
    EXPECT_EQ(texts(cellAt<>(Row::Schedule)).value(0), dep.left(2) + ":" + dep.mid(2));
    EXPECT_GT(plotted(0).size(), 3);
    EXPECT_TRUE(tab()->chart()->isVisible());
    EXPECT_EQ(tab()->chart()->parentWidget(), chartCell()->chartContainerView());
}

// A failed metadata request (error status, cut-off reply, closed connection, a reply that is
// JSON but not an object) says so in the chart area instead of leaving a blank chart that looks
// like a flight without data, or a checkerboard that waits for ever.
TEST_F(FlightTabTest, FailedMetadataShowsAFailureInTheChartArea)
{
    const FeedRow row = findPlane([](const QJsonObject &m, const QJsonArray &) { return graphPoints(m).size() > 3; });
    const struct {
        const char *name;
        std::function<void(feedsim::FaultSpec &)> fault;
    } cases[] = {
        {"server error", [](feedsim::FaultSpec &s) { s.status = 500; }},
        {"cut-off reply", [](feedsim::FaultSpec &s) { s.truncate = true; }},
        {"closed connection", [](feedsim::FaultSpec &s) { s.close = true; }},
        {"an array", [](feedsim::FaultSpec &s) { s.emptyArray = true; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        metadataFault(c.fault);
        plane = QUILPlane::create(row);
        screen = new KVPlaneDetailViewController(plane);
        useMapEngine(KVMapEngine::AppleMap);
        screen->view()->show();
        showFlightTab();
        ASSERT_TRUE(spinUntil([&] { return screen->model().metadataFailed(); }));
        QCoreApplication::processEvents();
        ASSERT_FALSE(screen->model().metadata().has_value());
        ASSERT_NE(chartCell(), nullptr);
        KVMapWarningOverlay *notice = chartCell()->warningOverlay();
        EXPECT_EQ(platform::alpha(notice), 1);
        EXPECT_EQ(notice->textLabel()->text(), "Could not load the chart. Try again later.");
        EXPECT_FALSE(tab()->chart()->isVisible());
        if (QString::fromLatin1(c.name) == "server error")
            screenshot(kFlightTab, "detail-flight-metadata-failed.png");
        delete screen;
        screen = nullptr;
    }
}

// The inline chart lays itself out for the width it is shown at (phone, tablet, and after the
// window is resized): it fills its area, both axes' tick labels are drawn whole inside it, on
// round values, and the altitude axis does not go below 0.
TEST_F(FlightTabTest, InlineChartFitsItsAreaAtEverySize)
{
    const FeedRow row = findPlane([](const QJsonObject &m, const QJsonArray &) { return graphPoints(m).size() > 10; });
    open(row, false);
    showFlightTab();
    for (const int width : {390, 768, 1024, 330}) {
        SCOPED_TRACE(width);
        platform::ChartView *chart = shownChartAt(width);
        ASSERT_NE(chart, nullptr);
        EXPECT_EQ(chart->geometry(), chartCell()->chartContainerView()->rect());
        EXPECT_GT(chart->width(), width - 40);
        const QRectF plot = chart->chart()->plotArea();
        int left = 0, right = 0;
        for (QGraphicsItem *item : chart->scene()->items()) {
            auto *label = dynamic_cast<QGraphicsTextItem *>(item);
            if (!label || !label->isVisible() || label->toPlainText().isEmpty())
                continue;
            const QString text = label->toPlainText();
            const QRectF where = chart->mapFromScene(label->sceneBoundingRect()).boundingRect();
            EXPECT_FALSE(text.contains(QChar(0x2026)) || text.contains("...")) << text.toStdString();
            EXPECT_TRUE(QRectF(chart->rect()).adjusted(-1, -1, 1, 1).contains(where)) << text.toStdString();
            bool number = false;
            const double value = text.toDouble(&number);
            EXPECT_TRUE(number) << text.toStdString();
            const double mantissa = value / std::pow(10.0, std::floor(std::log10(std::max(1.0, std::fabs(value)))));
            EXPECT_TRUE(value == 0 || std::fmod(mantissa * 4, 1.0) == 0) << "unrounded tick " << value;
            if (where.center().x() < plot.left()) {
                ++left;
                EXPECT_GE(value, 0) << "altitude below 0";
            } else if (where.center().x() > plot.right()) {
                ++right;
            }
        }
        EXPECT_GE(left, 2);
        EXPECT_GE(right, 2);
        EXPECT_GE(chart->rangeOf(chart->yAxis()).min, 0);
    }
    screen->view()->resize(390, 640);
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->view()->grab().save(QDir(artifactsDir()).filePath("detail-flight-chart-resized.png")));
}

// The screen opens at phone width, wider than the tab's cells are drawn, and the Flight tab is
// chosen afterwards: its row 0 is made and laid out before its area has been shown. The inline
// chart must still take exactly its area, then and after each resize of the window.
TEST_F(FlightTabTest, InlineChartTakesItsAreaWhenTheTabIsFirstShownWide)
{
    const FeedRow row = findPlane([](const QJsonObject &m, const QJsonArray &) { return graphPoints(m).size() > 10; });
    atOpenedAndResizedWidths(row, [&](int width) {
        platform::ChartView *chart = shownChartAt(width);
        ASSERT_NE(chart, nullptr);
        QWidget *area = chartCell()->chartContainerView();
        EXPECT_EQ(chart->geometry(), area->rect()) << "chart " << chart->width() << " wide, area " << area->width();
        // The area itself spans the cell, so the chart's right edge is on the screen.
        EXPECT_LE(area->mapTo(screen->view(), QPoint(area->width(), 0)).x(), width);
        EXPECT_GT(area->width(), width - 40);
    });
}

TEST_F(FlightTabTest, FullScreenChartHasTitledAxesAndItsLegend)
{
    kvSettingsManager::sharedInstance().setMeasureType(1);
    const FeedRow row = findPlane([](const QJsonObject &m, const QJsonArray &) { return graphPoints(m).size() > 10; });
    open(row, false);
    showFlightTab();
    kvAnalyticsManager::sharedInstance().clearRecordedEvents();
    EXPECT_TRUE(chartCell()->chartButton()->isVisible());
    QTest::mouseClick(chartCell()->chartButton(), Qt::LeftButton);
    KVPlaneFlightChartViewController *full = presentedChart();
    ASSERT_NE(full, nullptr);
    QWidget *v = full->navigationController()->view();
    v->resize(480, 320);
    v->show();
    QCoreApplication::processEvents();
    ASSERT_NE(full->chart(), nullptr);
    EXPECT_EQ(full->title(), "Chart");
    EXPECT_EQ(full->chart()->yAxis()->title(), "Altitude (m)");
    EXPECT_EQ(full->chart()->allYAxes().last()->title(), "Speed (km/h)");
    EXPECT_TRUE(full->chart()->allYAxes().last()->axisPositionOpposite());
    // The same converted points as the tab, not converted again.
    EXPECT_EQ(full->chart()->pointsOfSeries(0), tab()->chart()->pointsOfSeries(0));
    EXPECT_EQ(full->chart()->pointsOfSeries(1), tab()->chart()->pointsOfSeries(1));
    EXPECT_EQ(full->legendView()->altitudeLabel()->text(), "Altitude (m)");
    EXPECT_EQ(full->legendView()->speedLabel()->text(), "Speed (km/h)");
    EXPECT_EQ(full->chart()->size(), full->chartContainerView()->size());
    EXPECT_TRUE(kvAnalyticsManager::sharedInstance().recordedEvents().contains(qMakePair(QStringLiteral("Full screen chart"), 1)));
    EXPECT_TRUE(v->grab().save(QDir(artifactsDir()).filePath("detail-flight-chart-fullscreen.png")));
}

// The status pair's estimated arrival: a clock text or a whole number shows as hours and
// minutes; 0 in any form, "N/A", or a time that is no clock time shows "N/A".
TEST(FlightScheduleCellTest, EstimatedArrivalFromTheStatusPair)
{
    const struct
    {
        QVariant eta;
        QString shown;
    } cases[] = {{QStringLiteral("1405"), QStringLiteral("14:05")},
                 {QStringLiteral("930"), QStringLiteral("09:30")},
                 {QStringLiteral("45"), QStringLiteral("00:45")},
                 {QStringLiteral("2359"), QStringLiteral("23:59")},
                 {1405, QStringLiteral("14:05")},
                 {930.0, QStringLiteral("09:30")},
                 {QStringLiteral("2561"), QStringLiteral("N/A")},
                 {QStringLiteral("2400"), QStringLiteral("N/A")},
                 {QStringLiteral("1260"), QStringLiteral("N/A")},
                 {2561, QStringLiteral("N/A")},
                 {QStringLiteral("12a5"), QStringLiteral("N/A")},
                 {1405.5, QStringLiteral("N/A")},
                 {-1405, QStringLiteral("N/A")},
                 {0, QStringLiteral("N/A")},
                 {QStringLiteral("0"), QStringLiteral("N/A")},
                 {QStringLiteral("N/A"), QStringLiteral("N/A")},
                 {QVariant(), QStringLiteral("N/A")}};
    for (const auto &c : cases) {
        KVPlaneFlightScheduleViewCell cell;
        cell.setData({"01:00", "02:00", QVariantList{3, c.eta}, "Same day", "01:00"});
        EXPECT_EQ(DetailScreenHarness::texts(&cell).value(KVPlaneFlightScheduleViewCell::EstimatedArrival), c.shown)
            << c.eta.toString().toStdString();
        EXPECT_EQ(DetailScreenHarness::texts(&cell).value(KVPlaneFlightScheduleViewCell::Status),
                  KVFlightDataManager::sharedInstance().formattedFlightStatus(3));
    }
}

struct EngineCase
{
    const char *name;
    KVMapEngine engine;
};

class FlightTabEngineTest : public FlightTabTest, public ::testing::WithParamInterface<EngineCase>
{
};

// Only the platform map draws charts: the other engine shows its notice and the button opens
// nothing; an engine nobody answers for (no map screen) is treated alike, without a crash.
TEST_P(FlightTabEngineTest, ChartsOnlyOnThePlatformMap)
{
    engine = GetParam().engine;
    const FeedRow row = findPlane([](const QJsonObject &m, const QJsonArray &) { return graphPoints(m).size() > 3; });
    open(row, false);
    showFlightTab();
    ASSERT_NE(chartCell(), nullptr);
    auto *notice = chartCell()->chartContainerView()->findChild<KVMapWarningOverlay *>("engineNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->textLabel()->text(), "Graphs are unavailable when using Google Maps");
    EXPECT_EQ(plotted(0).size(), 0);
    EXPECT_EQ(tab()->chart() != nullptr, engine != KVMapEngine::GoogleMap);
    // Without a chart the full-screen button is not offered, and its action opens nothing.
    EXPECT_FALSE(chartCell()->chartButton()->isVisible());
    tab()->viewChartFullscreen();
    EXPECT_EQ(presentedChart(), nullptr);
    if (engine == KVMapEngine::GoogleMap)
        screenshot(kFlightTab, "detail-flight-google.png");
}

// The notice stands in the middle of the chart area, whatever width the screen opened at (phone,
// tablet) and after each resize of the window; the full-screen button stays away throughout.
TEST_P(FlightTabEngineTest, NoticeCentredInTheChartAreaAtEverySize)
{
    engine = GetParam().engine;
    const FeedRow row = findPlane([](const QJsonObject &m, const QJsonArray &) { return graphPoints(m).size() > 3; });
    atOpenedAndResizedWidths(row, [&](int width) {
        ASSERT_NE(chartCell(), nullptr);
        QWidget *area = chartCell()->chartContainerView();
        auto *notice = area->findChild<KVMapWarningOverlay *>("engineNotice");
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->isVisible());
        EXPECT_GT(area->width(), width - 40);
        EXPECT_LE(std::abs(notice->geometry().center().x() - area->rect().center().x()), 1)
            << "notice centre " << notice->geometry().center().x() << " in an area " << area->width() << " wide";
        EXPECT_LE(std::abs(notice->geometry().center().y() - area->rect().center().y()), 1);
        EXPECT_FALSE(chartCell()->chartButton()->isVisible());
    });
}

INSTANTIATE_TEST_SUITE_P(Engines, FlightTabEngineTest,
                         ::testing::Values(EngineCase{"google", KVMapEngine::GoogleMap},
                                           EngineCase{"unknown", KVMapEngine::Unknown}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
