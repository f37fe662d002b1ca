// The document and its two views. The event and data texts themselves live
// in the console family (guarded by its lock, written by every thread); the
// document reaches them there, and the views show them: the data view in the
// upper row, the event view (newest line at the top) in the lower row.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <string>

#include "ui/fw/text_view.h"

// Command ids of the views' right-button menus and of Edit/Copy.
enum ViewCommandId {
  ID_EDIT_COPY = 57634,
  ID_POPUP_COPY = 32917,
  ID_POPUP_NO_SOUNDING = 32918,
  ID_POPUP_THIS_WAS_SOUNDING = 32919,
  ID_POPUP_THIS_IS_SOUNDING = 32920,
  ID_POPUP_REPORT_SOUNDING = 32921,
  ID_POPUP_MANUAL_SOUND = 32924,
  ID_POPUP_RAPID_CALL = 32925,
};

class CALEDoc {
 public:
  CALEDoc();
  // What the console still holds goes to the daily logs.
  ~CALEDoc();
  std::string EventText() const;
  std::string DataText() const;
  // Stores the event text as a length-prefixed string record; 0 when done.
  int StoreEventText(const char *path) const;
  // Replaces the event text with the record stored in the file; 0 when done.
  int LoadEventText(const char *path);
};

// The event view; its menu's Manual Sound and Rapid Call go to the frame.
class CALEView final : public fw::TextView {
 public:
  CALEView(QWidget *parent, CALEDoc *doc, fw::CommandRouter *frame);
  ~CALEView() override;
  CALEDoc *GetDocument() const { return doc_; }

 private:
  CALEDoc *doc_;
};

class DataView final : public fw::TextView {
 public:
  DataView(QWidget *parent, fw::CommandRouter *frame);
  ~DataView() override;
};

extern CALEView *g_pAleView;
extern DataView *g_pDataView;
#endif
