// The fixed texts of the console transcript. Scripts read the transcript byte
// for byte, so every part of the program and its tests take these texts from
// here and never spell them out again.
#pragma once

namespace console_text {

// The database's name, the transcript's first line.
inline constexpr char kDatabaseName[] = "Adatbazisom";
// Around the dump of the loaded database.
inline constexpr char kDumpStart[] = "\n ###---- ADATBAZIS KIIRASA ----###\n";
inline constexpr char kDumpEnd[] = "\n ###---- ----------------- ----###\n";
// Before a table's name in its printed form.
inline constexpr char kTableName[] = "A tabla neve: ";
// Around every result a rule derives: the start holds the table's name.
inline constexpr char kResultStartBefore[] = "\n ############   Kesz a ";
inline constexpr char kResultStartAfter[] = " tabla\t################ \n\n";
inline constexpr char kResultEnd[] = "\n ############  ---------------\t################ \n";
// A body item that is neither a table atom nor a comparison.
inline constexpr char kNoOperator[] = "\n!!!!!!!!!!!!!!!!!!!!  MASODIK MENETEL BAJ VAN  !!!!!!!!!!!!!!!!\n";
// Before the list of the derived tables that ends the transcript.
inline constexpr char kDerivedTables[] = "\nAz ujjonan letrejott adat tablak: \n";
// A pass that cannot open the input file.
inline constexpr char kOpenFailedLoading[] = "\nFile Open Faild in fill_table!\n";
inline constexpr char kOpenFailedGraph[] = "\nFile Open Faild in fill_Graph!\n";
// Saving was cut short by an exception.
inline constexpr char kSaveFailed[] = "Some error in print_to_file";

}  // namespace console_text
