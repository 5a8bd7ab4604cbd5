#pragma once

// The RemoteDesktop portal of the session bus as a RemoteKeyboard: one
// session for the whole run of the program, so the user is asked once.

#include "platform/portal/RemoteKeyboard.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvanta {

class PortalKeyboard final : public QObject, public RemoteKeyboard {
  Q_OBJECT

 public:
  PortalKeyboard();
  ~PortalKeyboard() override;

  bool offered() override;
  bool started() const override { return !session_.isEmpty(); }
  Consent start(const std::function<bool()>& keepGoing) override;
  bool keysym(std::uint32_t sym, bool down) override;
  std::string failure() const override { return failure_; }

 private slots:
  void onResponse(uint response, const QVariantMap& results);
  void onClosed(const QVariantMap& details);

 private:
  // A portal request: the call, then its answer, which comes as a signal on
  // an object the call names beforehand.
  struct Answer {
    uint response = 2;
    QVariantMap results;
  };
  std::optional<Answer> request(const QString& method, const QList<QVariant>& arguments, const QString& token,
                                const std::function<bool()>& keepGoing);
  void close();
  // The portal's RemoteDesktop offers a keyboard; starts the portal.
  bool lendsKeyboard();

  std::optional<bool> offered_;
  QString session_;
  std::optional<Answer> answer_;
  std::string failure_;
  unsigned tokens_ = 0;
};

}  // namespace orvanta
