/*
 * Refills the account pick list on each show from the chart that account_kind_ names at that
 * moment, so one form serves both charts. The flag column's heading comes from the chart. Each
 * live account, in number order, becomes a row of number, description, flag and record number.
 */
#include "classify/pick_account_form.h"

#include "classify/account_chart.h"
#include "forms/pick_list_model.h"

namespace kpr {

PickAccountForm::PickAccountForm(DataStore& store, int& selection, const AccountKind& account_kind,
                                 QWidget* parent)
    : PickListForm("TPickAcc", "Select Account", "550", QSize(379, 370), 337,
                   // Numbers right-aligned, so their digits line up.
                   {{"Number", 48, false, nullptr, true},
                    {"Description", 240, true},
                    {"Deduct", 48},
                    {"RecNo", 80}},
                   selection, parent),
      store_(store),
      account_kind_(account_kind) {}

void PickAccountForm::FormShow() {
  // New is offered only when the books may be changed.
  AllowNew(!store_.read_only());
  const AccountChart chart(account_kind_);
  model()->SetHeading(2, chart.FlagHeading());
  std::vector<QStringList> rows;
  RecordTable t = chart.table(store_);
  t.UseOrder(Order::kByNumber);
  store_.ExitOnFailure(t.ForEachLive([&] {
    const AccountRecord r = chart.Load(store_);
    rows.push_back({QString::number(r.AccNo), r.AcDesc, r.AcDed ? "Yes" : "No",
                    QString::number(t.RecNo())});
    return true;
  }));
  Fill(std::move(rows));
}

}  // namespace kpr
