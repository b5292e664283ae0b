#pragma once

#include <vector>

#include <QPainterPath>

#include "toolkit/CGRect.h"
#include "toolkit/UIColor.h"

class QPainter;

namespace tollmeter::ui {

enum class CGPathDrawingMode { Fill, EOFill, Stroke, FillStroke, EOFillStroke };
enum class CGLineCap { Butt, Round, Square };
enum class CGLineJoin { Miter, Round, Bevel };

// The drawing context of a view's drawRect in the phone's vocabulary: a
// current path made of moves, lines, arcs and rectangles, filled and/or
// stroked with the current colours and line width, after which the path is
// empty again. Coordinates are the view's bounds coordinates in points, y
// pointing down; what is drawn stays inside the view's bounds (the view
// clips its drawing) and inside every rectangle given to clipToRect.
//
// The defaults are the phone's: line width 1, butt caps, miter joins (limit
// 10), black stroke and fill. The context works on the painter it is given
// and leaves it as it found it. Main thread only.
class CGContext {
public:
    explicit CGContext(QPainter& painter);
    ~CGContext();
    CGContext(const CGContext&) = delete;
    CGContext& operator=(const CGContext&) = delete;

    // The graphics state: line width, caps, joins, colours and clip.
    void saveGState();
    void restoreGState();

    void setLineWidth(double width);
    void setLineCap(CGLineCap cap);
    void setLineJoin(CGLineJoin join);
    void setStrokeColor(const UIColor& color);
    void setFillColor(const UIColor& color);
    double lineWidth() const { return m_state.lineWidth; }

    // The current path.
    void beginPath();
    void moveToPoint(double x, double y);
    // A line from the current point; without a current point it is ignored,
    // as on the phone.
    void addLineToPoint(double x, double y);
    // An arc of the circle around (x, y) from startAngle to endAngle
    // (radians, 0 pointing right). As in a view on the phone, `clockwise` 0
    // runs through growing angles, which turn clockwise on the screen since
    // y points down, and 1 through falling angles. Equal angles give no arc;
    // a difference of a whole turn or more gives the whole circle. A line
    // joins the current point, if there is one, to the start of the arc.
    void addArc(double x, double y, double radius, double startAngle, double endAngle,
                int clockwise);
    void addRect(const CGRect& rect);
    // Back to the start of the current subpath, which also becomes the
    // current point.
    void closePath();
    bool isPathEmpty() const { return !m_hasCurrentPoint; }
    CGPoint currentPoint() const { return m_current; }
    // The current path, in the view's bounds coordinates (tests).
    const QPainterPath& path() const { return m_path; }

    // Draws the current path and empties it.
    void fillPath();
    void strokePath();
    void drawPath(CGPathDrawingMode mode);

    // Limits all further drawing to the rectangle as well.
    void clipToRect(const CGRect& rect);

private:
    struct State {
        double lineWidth = 1;
        CGLineCap cap = CGLineCap::Butt;
        CGLineJoin join = CGLineJoin::Miter;
        UIColor stroke = UIColor::blackColor();
        UIColor fill = UIColor::blackColor();
    };

    void lineTo(double x, double y);

    QPainter& m_painter;
    State m_state;
    std::vector<State> m_saved;
    QPainterPath m_path;
    bool m_hasCurrentPoint = false;
    CGPoint m_current;
    CGPoint m_subpathStart;
};

}  // namespace tollmeter::ui
