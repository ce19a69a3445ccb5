/*
 * Adapts the hub's subsystem calls to one THudService: Start builds it from the context, and each
 * later hook only forwards to it. service_ is dereferenced without a check, so Start must run
 * before any other hook. Of the companion's messages, only those with the ItemInfo code reach the
 * service.
 */
#include "plugin/display/HudModule.h"

#include "shared/MessageCatalogue.h"

namespace plimo {

void THudModule::Start(TPluginContext& ctx) {
    THudHost host;
    host.Render = ctx.RenderService;
    host.Site = ctx.Site;
    host.System = ctx.System;
    // The lambdas capture ctx by reference and read it at call time, so the configuration and
    // shutdown state are current on each call, and the context must outlive the service.
    host.Config = [&ctx] { return ctx.AppConfigClass; };
    // The hub's shutdown is the service's stop flag.
    host.Stopped = [&ctx] { return ctx.ShuttingDown; };
    host.OnChat = ctx.ChatOutput();
    host.OnDebugLog = ctx.DebugLogOutput();
    service_ = std::make_unique<THudService>(std::move(host));
}

void THudModule::ConfigApplied(const TAppConfig&) {
    service_->InitUI();
}

bool THudModule::TimerStep(const TTick&) {
    service_->Tick();
    return false;
}

void THudModule::DeviceLost() {
    service_->DeviceLost();
}

void THudModule::WindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, bool& eat) {
    service_->WindowMessage(message, wParam, lParam, eat);
}

void THudModule::CompanionMessage(uint8_t code, const std::string& text) {
    if (code == shared::ToPlugin::ItemInfo) service_->ShowItemInformation(text);
}

void THudModule::Stop() {
    service_->TakeDown();
}

} // namespace plimo
