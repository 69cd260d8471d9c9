// Start-up sample relations; see sample_catalogue.h.
#include "shell/sample_catalogue.h"

#include <initializer_list>
#include <string>

namespace {

// Builds one column whole, with its cells in the order given. A relation is put together here from
// columns, not tuples, so the lists of one relation are kept equally long: three cells in each
// column of Food, two in each of MoarFood.
Attribute sampleColumn(std::string name, bool key, std::initializer_list<const char*> cells) {
    Attribute column(std::move(name), "VARCHAR(20)", key);
    for (const char* cell : cells) {
        column.addCell(cell);
    }
    return column;
}

}  // namespace

void loadSampleCatalogue(DBEngine& engine) {
    createSampleRelations(engine);
    // Both names must match those createSampleRelations has just given to createTable.
    Relation food = engine.getTableFromName("Food");
    Relation moarFood = engine.getTableFromName("MoarFood");
    // Three tuples crossed with two give six, each with 3 + 2 = 5 attributes.
    engine.crossProduct(food, moarFood).display();
}

void createSampleRelations(DBEngine& engine) {
    engine.createTable("Food",
                       {sampleColumn("Breakfast", true, {"Pancakes", "Waffles", "Biscuits"}),
                        sampleColumn("Lunch", false, {"Turkey Sandwich", "Caesar Salad", "Pizza"}),
                        sampleColumn("Dinner", false, {"Steak", "Shrimp", "Ribs"})});
    engine.createTable(
        "MoarFood",
        {sampleColumn("Dessert", true, {"Ice Cream Sundae", "Chocolate Bar"}),
         sampleColumn("Midnight Snack", false, {"Hummus and Carrots", "Potato Chips"})});
}
