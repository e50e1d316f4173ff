from pypdf import PdfWriter
from pypdf.generic import (ArrayObject, DictionaryObject, NameObject, NumberObject,
                           TextStringObject, FloatObject, StreamObject)
w = PdfWriter()
page = w.add_blank_page(612, 792)
font = w._add_object(DictionaryObject({NameObject("/Type"): NameObject("/Font"),
    NameObject("/Subtype"): NameObject("/Type1"), NameObject("/BaseFont"): NameObject("/Helvetica")}))
labels = ["Tenant name", "Unit number", "Move-in date", "Monthly rent", "Deposit paid",
          "Emergency contact", "Contact phone", "Vehicle plate"]
content = "BT /F1 16 Tf 72 720 Td (Rental Inspection Checklist) Tj ET\n"
fields = ArrayObject()
annots = ArrayObject()
for i, label in enumerate(labels):
    y = 660 - i * 40
    content += "BT /F1 10 Tf 72 %d Td (%s) Tj ET\n" % (y + 4, label)
    field = DictionaryObject({
        NameObject("/Type"): NameObject("/Annot"), NameObject("/Subtype"): NameObject("/Widget"),
        NameObject("/FT"): NameObject("/Tx"),
        NameObject("/T"): TextStringObject(label.lower().replace(" ", "_").replace("-", "_")),
        NameObject("/Rect"): ArrayObject([FloatObject(200), FloatObject(y), FloatObject(480), FloatObject(y + 18)]),
        NameObject("/F"): NumberObject(4), NameObject("/DA"): TextStringObject("/Helv 10 Tf 0 g"),
        NameObject("/P"): page.indirect_reference})
    ref = w._add_object(field)
    fields.append(ref)
    annots.append(ref)
stream = StreamObject()
stream._data = content.encode("latin-1")
page[NameObject("/Contents")] = w._add_object(stream)
page[NameObject("/Resources")] = DictionaryObject({NameObject("/Font"): DictionaryObject({NameObject("/F1"): font})})
page[NameObject("/Annots")] = annots
helv = w._add_object(DictionaryObject({NameObject("/Type"): NameObject("/Font"),
    NameObject("/Subtype"): NameObject("/Type1"), NameObject("/BaseFont"): NameObject("/Helvetica")}))
w._root_object[NameObject("/AcroForm")] = DictionaryObject({NameObject("/Fields"): fields,
    NameObject("/DA"): TextStringObject("/Helv 10 Tf 0 g"),
    NameObject("/DR"): DictionaryObject({NameObject("/Font"): DictionaryObject({NameObject("/Helv"): helv})}),
    NameObject("/NeedAppearances"): __import__("pypdf").generic.BooleanObject(True)})
w.add_metadata({"/Title": "Rental Inspection Checklist"})
with open("pypdf-rental-checklist.pdf", "wb") as f:
    w.write(f)
