// The pictures of the skin folder: each with its path, the strip layout and its use, so that
// the generator, the contact sheet and the picture list all come from one table.
#pragma once

#include <QImage>
#include <QString>
#include <vector>

#include "tools/skin-art/Paint.h"

namespace zenvo::art {

struct Picture {
  QString path;    // relative to the skin folder, '/' separated
  QImage image;    // saved as JPEG when the path ends in ".jpg"
  QString layout;  // strip layout: the cells and their states
  QString use;     // intended use, with the image text to paste into skins
};

// Window chrome: buttons, edits, check boxes, tabs, bars, frames, dialogs, download rows.
void AddChromePictures(std::vector<Picture>& out);
// Artwork: logo, login and launcher pictures, backgrounds, game icons, faces.
void AddIllustrations(std::vector<Picture>& out);
// The room view: table tiles by chair count, the hundred-player table, chair frames, the lock,
// the user list's badges and icons.
void AddRoomPictures(std::vector<Picture>& out);
// The account windows: safe box, exchange, gift, machine lock, face tiles, sign-in and levels.
void AddAccountPictures(std::vector<Picture>& out);

// The product emblem (a gold-rimmed orange medallion with a spade and a star) in `r`.
void DrawEmblem(QPainter& p, const QRectF& r);
// The wordmark "Zenvo游戏中心" left-aligned in `r`; `onDark` selects white lettering.
void DrawWordmark(QPainter& p, const QRectF& r, bool onDark);
// A vector icon for tool buttons and dialogs ("pay", "bank", "shop", "exchange", "service",
// "site", "skin", "back", "play", "pause", "delete", "download", "check") in colour `c`.
void DrawGlyph(QPainter& p, const QString& name, const QRectF& r, QColor c);
// Pieces of the game artwork, for the room's tables: a playing card (rank, suit 'S', 'H', 'C'
// or 'D') centred at `c`, a Chinese chess piece, a board with `lines` lines, a go stone.
void DrawCard(QPainter& p, QPointF c, double w, double h, double angle, const QString& rank, char suit);
void DrawChessPiece(QPainter& p, QPointF c, double r, const QString& glyph, bool red);
void DrawBoard(QPainter& p, const QRectF& r, int lines, QColor wood);
void DrawStone(QPainter& p, QPointF c, double r, bool black);
// Face `n` (0-12) as the face pictures show it, 64×64.
QImage FacePicture(int n);
// Member badges "V0", "V1", … in cells of cw×ch side by side.
QImage MemberBadges(int cw, int ch, int count, bool withText);

}  // namespace zenvo::art
