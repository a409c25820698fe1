// Cutting a station datagram's 8-bit text into fields.
#pragma once

#include <QByteArray>
#include <QList>

// Normalises the text (spaces to commas, runs of up to 32 commas to one, one leading
// comma dropped) and cuts it at commas and control bytes, with "..." quoting and "" for a
// quote inside. A NUL ends the text; a final comma gives one last empty field.
QList<QByteArray> SplitStationFields(QByteArray text);
