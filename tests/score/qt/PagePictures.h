#pragma once

// Pages of a laid-out score painted headless with the real fonts into PNGs in
// the test output folder, and a look at the ink in them.

#include "platform/qt/QtCanvas.h"
#include "score/model/Score.h"
#include "score/render/Window.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Every page of the score painted at Zoom in Style into Name-<page>.png.
inline std::vector<QImage> PaintPageImages(TCvScore& Score, const char* Name, int Zoom = 200,
                                           TCvWindowStyle Style = wsNormal)
{
    TCvWindow view;
    view.SetScore(&Score);
    view.SetZoom(Zoom);
    view.FStyle = Style;
    std::vector<QImage> pages;
    for (int p = 0; p < Score.PageCount; ++p) {
        const TRect size = view.GetPageSize();
        QImage image(size.Width(), size.Height(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            TQtCanvas canvas(&image);
            view.PaintPageBackground(canvas);
            const int z = Zoom * view.FPixelsPerInch / 96;
            view.PaintPage(p, canvas, z, z, 0, 0);
        }
        const std::string path = std::string(CV_TEST_OUTPUT_DIR) + "/" + Name + "-" + std::to_string(p + 1) + ".png";
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        pages.push_back(image);
    }
    view.SetScore(nullptr);
    return pages;
}

// Every page of the score painted at Zoom into Name-<page>.png; returns the first page.
inline QImage PaintPages(TCvScore& Score, const char* Name, int Zoom = 200)
{
    const std::vector<QImage> pages = PaintPageImages(Score, Name, Zoom);
    return pages.empty() ? QImage() : pages.front();
}

// Whether a pixel of R inside the image is darker than Gray.
inline bool HasInk(const QImage& Image, const TRect& R, int Gray)
{
    for (int y = std::max(R.Top, 0); y < std::min(R.Bottom, Image.height()); ++y)
        for (int x = std::max(R.Left, 0); x < std::min(R.Right, Image.width()); ++x)
            if (qGray(Image.pixel(x, y)) < Gray) return true;
    return false;
}
