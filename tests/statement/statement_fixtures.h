// Small statement files as banks write them, for the readers' tests to
// write into a temporary directory. Each comment tells what the file tries.
#pragma once

#include <string>

namespace kpr::testing {

// A US bank: commas, month-first dates, one signed amount column, quoted
// payees holding a comma and a line break, a check number and an id.
inline std::string UsBankCsv() {
  return "Date,Description,Memo,Check Number,Amount,Transaction ID\n"
         "01/05/2026,\"Smith, John\",Rent for January,1001,\"-1,250.00\",T001\n"
         "01/07/2026,Payroll ACME,,,\"2,500.00\",T002\n"
         "01/09/2026,\"Corner Cafe\nDowntown\",Lunch,,-12.5,T003\n"
         "01/31/2026,,Interest paid,,0.07,T004\n";
}

// A German bank in Windows-1252: a preamble above the header, semicolons,
// day-first dates, decimal commas, debit and credit columns, é ü and €.
inline std::string GermanBankCsv() {
  return "Kontoauszug;Girokonto\r\n"
         "Konto;DE12 3456 7890 1234 5678 90\r\n"
         "Zeitraum;01.01.2026 - 31.01.2026\r\n"
         "\r\n"
         "Buchungstag;Empf\xE4nger;Verwendungszweck;Debit;Credit\r\n"
         "02.01.2026;Caf\xE9 M\xFCller;Fr\xFChst\xFC" "ck 4,50 \x80;4,50;\r\n"
         "15.01.2026;Arbeitgeber GmbH;Gehalt Januar;;3.210,00\r\n"
         "31.01.2026;Bank;Kontof\xFChrung;-7,90;\r\n";
}

// A UK bank in UTF-8 with a byte order mark: year-first dates, "Paid out"
// and "Paid in" columns, a column of balances to leave alone.
inline std::string UkBankCsv() {
  return "\xEF\xBB\xBF" "Date,Type,Description,Paid out,Paid in,Balance\n"
         "2026-01-03,DD,ELECTRIC CO,45.00,,1000.00\n"
         "2026-01-04,CR,REFUND \xC2\xA3" "12,,12.00,1012.00\n"
         "2026-01-05,BP,\"PAYEE \"\"Q\"\"\",1.00,2.00,1013.00\n";
}

// OFX 1.02: the header block, SGML with leaf tags left open, an entity, a
// Windows-1252 é, dates with time zones either side of UTC.
inline std::string Ofx102() {
  return "OFXHEADER:100\r\n"
         "DATA:OFXSGML\r\n"
         "VERSION:102\r\n"
         "SECURITY:NONE\r\n"
         "ENCODING:USASCII\r\n"
         "CHARSET:1252\r\n"
         "COMPRESSION:NONE\r\n"
         "OLDFILEUID:NONE\r\n"
         "NEWFILEUID:NONE\r\n"
         "\r\n"
         "<OFX>\r\n"
         "<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>\r\n"
         "<DTSERVER>20260201120000<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>\r\n"
         "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>\r\n"
         "<STMTRS><CURDEF>USD\r\n"
         "<BANKACCTFROM><BANKID>121000248<ACCTID>1234567890<ACCTTYPE>CHECKING</BANKACCTFROM>\r\n"
         "<BANKTRANLIST><DTSTART>20260101<DTEND>20260201\r\n"
         "<STMTTRN>\r\n"                                  // line 18
         "<TRNTYPE>CHECK\r\n"
         "<DTPOSTED>20260131000000[-5:EST]\r\n"
         "<TRNAMT>-12.34\r\n"
         "<FITID>A1\r\n"
         "<CHECKNUM>1001\r\n"
         "<NAME>Caf\xE9 &amp; Co\r\n"
         "<MEMO>Lunch\r\n"
         "</STMTTRN>\r\n"
         "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20260131120000[+10]<TRNAMT>1500.00<FITID>A2"
         "<NAME>Payroll</STMTTRN>\r\n"                    // line 27
         "<STMTTRN>\r\n"                                  // line 28
         "<TRNTYPE>INT<DTPOSTED>20260115<TRNAMT>0.1<FITID>A3<MEMO>Interest\r\n"
         "</STMTTRN>\r\n"
         "<STMTTRN>\r\n"                                  // line 31
         "<TRNTYPE>DEBIT<DTPOSTED>20260131235959.999[-8:PST]<TRNAMT>-1234567.89<FITID>A4"
         "<NAME>Big one</STMTTRN>\r\n"
         "</BANKTRANLIST>\r\n"
         "<LEDGERBAL><BALAMT>100.00<DTASOF>20260201</LEDGERBAL>\r\n"
         "</STMTRS></STMTTRNRS></BANKMSGSRSV1>\r\n"
         "</OFX>\r\n";
}

// OFX 2.2 in XML: a credit card statement in UTF-8, a payee given only in
// a <PAYEE> aggregate, an amount with a plus sign.
inline std::string Ofx2Xml() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
         "<?OFX OFXHEADER=\"200\" VERSION=\"220\" SECURITY=\"NONE\" OLDFILEUID=\"NONE\" "
         "NEWFILEUID=\"NONE\"?>\n"
         "<OFX>\n"
         "  <SIGNONMSGSRSV1><SONRS><STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS>"
         "<DTSERVER>20260201</DTSERVER><LANGUAGE>ENG</LANGUAGE></SONRS></SIGNONMSGSRSV1>\n"
         "  <CREDITCARDMSGSRSV1>\n"
         "    <CCSTMTTRNRS>\n"
         "      <TRNUID>1</TRNUID>\n"
         "      <STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS>\n"
         "      <CCSTMTRS>\n"
         "        <CURDEF>EUR</CURDEF>\n"
         "        <CCACCTFROM><ACCTID>4111222233334444</ACCTID></CCACCTFROM>\n"
         "        <BANKTRANLIST>\n"
         "          <DTSTART>20260101</DTSTART><DTEND>20260131</DTEND>\n"
         "          <STMTTRN>\n"                                             // line 14
         "            <TRNTYPE>DEBIT</TRNTYPE>\n"
         "            <DTPOSTED>20260105</DTPOSTED>\n"
         "            <TRNAMT>-45.60</TRNAMT>\n"
         "            <FITID>CC-1</FITID>\n"
         "            <NAME>B\xC3\xA4" "ckerei M\xC3\xBCller</NAME>\n"
         "            <MEMO>Card 4444</MEMO>\n"
         "          </STMTTRN>\n"
         "          <STMTTRN><TRNTYPE>CREDIT</TRNTYPE><DTPOSTED>20260120</DTPOSTED>"  // line 22
         "<TRNAMT>+20.00</TRNAMT><FITID>CC-2</FITID><PAYEE><NAME>Refund Shop</NAME><ADDR1>1 Road</ADDR1>"
         "<CITY>Town</CITY><STATE>ST</STATE><POSTALCODE>1</POSTALCODE><PHONE>1</PHONE></PAYEE></STMTTRN>\n"
         "        </BANKTRANLIST>\n"
         "        <LEDGERBAL><BALAMT>-25.60</BALAMT><DTASOF>20260131</DTASOF></LEDGERBAL>\n"
         "      </CCSTMTRS>\n"
         "    </CCSTMTTRNRS>\n"
         "  </CREDITCARDMSGSRSV1>\n"
         "</OFX>\n";
}

// QFX: OFX 1.02 with Intuit's sign-on tags.
inline std::string Qfx() {
  return "OFXHEADER:100\n"
         "DATA:OFXSGML\n"
         "VERSION:102\n"
         "SECURITY:NONE\n"
         "ENCODING:USASCII\n"
         "CHARSET:1252\n"
         "COMPRESSION:NONE\n"
         "OLDFILEUID:NONE\n"
         "NEWFILEUID:NONE\n"
         "\n"
         "<OFX>\n"
         "<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20260201\n"
         "<LANGUAGE>ENG<INTU.BID>3000<INTU.USERID>jdoe</SONRS></SIGNONMSGSRSV1>\n"
         "<BANKMSGSRSV1><STMTTRNRS><TRNUID>0<STATUS><CODE>0<SEVERITY>INFO</STATUS>\n"
         "<STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>0123<ACCTID>99-5555<ACCTTYPE>SAVINGS</BANKACCTFROM>\n"
         "<BANKTRANLIST><DTSTART>20260101<DTEND>20260131\n"
         "<STMTTRN><TRNTYPE>DEP<DTPOSTED>20260110<TRNAMT>250<FITID>Q-1<NAME>Deposit</STMTTRN>\n"
         "<STMTTRN><TRNTYPE>FEE<DTPOSTED>20260131<TRNAMT>-3.5<FITID>Q-2<NAME>Monthly fee</STMTTRN>\n"
         "</BANKTRANLIST><LEDGERBAL><BALAMT>246.50<DTASOF>20260131</LEDGERBAL>\n"
         "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
}

// A Quicken bank export: QIF dates with the apostrophe, amounts with
// thousands separators, check numbers and words in N, a split, a category
// list and an account list to pass over.
inline std::string QifBank() {
  return "!Option:AutoSwitch\n"
         "!Account\n"
         "NChecking\n"
         "TBank\n"
         "^\n"
         "!Clear:AutoSwitch\n"
         "!Type:Cat\n"
         "NGroceries\n"
         "E\n"
         "^\n"
         "!Type:Bank \n"
         "D1/ 5'26\n"          // line 12
         "U-1,250.00\n"
         "T-1,250.00\n"
         "N1001\n"
         "PSmith, John\n"
         "MRent for January\n"
         "LRent\n"
         "^\n"
         "D1/ 7'26\n"          // line 20
         "T2,500.00\n"
         "NDEP\n"
         "PPayroll ACME\n"
         "CX\n"
         "^\n"
         "D1/31'26\n"          // line 26
         "T-80.00\n"
         "PSupermarket\n"
         "SGroceries\n"
         "$-50.00\n"
         "SHousehold\n"
         "$-30.00\n"
         "^\n"
         "D1/31'26\n"          // line 34
         "T0.07\n"
         "MInterest paid\n"
         "^\n";
}

// A credit card export in day-first order, CRLF lines, no final "^".
inline std::string QifCard() {
  return "!Type:CCard\r\n"
         "D05/01/2026\r\n"     // line 2
         "T-45.60\r\n"
         "PB\xC3\xA4" "ckerei\r\n"
         "^\r\n"
         "D20/01/2026\r\n"     // line 6
         "T20.00\r\n"
         "PRefund Shop\r\n";
}

}  // namespace kpr::testing
