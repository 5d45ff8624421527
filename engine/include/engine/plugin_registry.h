#pragma once
// The plug-in registry: each native service asks for a registrar under its own
// registration key and installs its channel handlers through it. The registry
// keeps the service objects alive for the life of the process and remembers
// the order of the keys and what each registrar installed.

#include "engine/binary_messenger.h"

#include <QString>
#include <QStringList>
#include <any>
#include <memory>
#include <vector>

class QWidget;

namespace engine {

class PluginRegistrar {
public:
  PluginRegistrar(QString key, BinaryMessenger* messenger, QWidget* view);

  const QString& key() const { return key_; }
  // The engine view (its window is the main window); may be null in tests.
  QWidget* view() const { return view_; }
  // Handlers set through this messenger are recorded under this registrar.
  BinaryMessenger* messenger() { return &recording_; }
  // Keeps a service object alive as long as the registry.
  void addPlugin(std::shared_ptr<void> plugin) { plugins_.push_back(std::move(plugin)); }

  const QStringList& channels() const { return recording_.channels; }
  bool registeredNothing() const { return recording_.channels.isEmpty() && plugins_.empty(); }

private:
  class RecordingMessenger : public BinaryMessenger {
  public:
    explicit RecordingMessenger(BinaryMessenger* inner) : inner(inner) {}
    void send(const QString& channel, const QByteArray& message, BinaryReply reply) override {
      inner->send(channel, message, std::move(reply));
    }
    void setMessageHandler(const QString& channel, BinaryMessageHandler handler) override {
      if (handler && !channels.contains(channel)) channels.append(channel);
      inner->setMessageHandler(channel, std::move(handler));
    }
    BinaryMessenger* inner;
    QStringList channels;
  };

  QString key_;
  QWidget* view_;
  RecordingMessenger recording_;
  std::vector<std::shared_ptr<void>> plugins_;
};

class PluginRegistry {
public:
  explicit PluginRegistry(BinaryMessenger* hostMessenger, QWidget* view = nullptr);
  virtual ~PluginRegistry();

  PluginRegistrar* registrarForPlugin(const QString& key);

  QStringList registrationKeys() const;
  const PluginRegistrar* registrar(const QString& key) const;

  // Drops every registrar and the service objects they keep alive.
  void clearRegistrars() { registrars_.clear(); }

protected:
  void setHostMessenger(BinaryMessenger* messenger) { messenger_ = messenger; }

private:
  BinaryMessenger* messenger_;
  QWidget* view_;
  std::vector<std::unique_ptr<PluginRegistrar>> registrars_;
};

}  // namespace engine
