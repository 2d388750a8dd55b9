// The fifteen example programs: printing, arithmetic, variables, conditions, loops, drawing,
// input, text, arrays, functions and recursion.
export interface Example {
  id: string;
  title: string;
  description: string;
  category: string;
  code: string;
}

export const DRAWING_CATEGORY = "Çyzgy";

export const EXAMPLES: readonly Example[] = [
  {
    id: "salam",
    title: "Salam, dünýä!",
    description: "Ilkinji programmaňy ýaz. Dünýä salam ber!",
    category: "Ilkinji ädim",
    code: '# Ilkinji programma\n\nýaz "Salam, dünýä!"\nýaz "Men Nuvra bilen öwrenýärin."\n',
  },
  {
    id: "hasap",
    title: "Geliň, hasaplalyň",
    description: "Sanlary goş, aýyr, köpelt we böl.",
    category: "Sanlar",
    code: "# Kiçijik hasapçy\n\nýaz 12 + 8\nýaz 20 - 5\nýaz 6 * 7\nýaz (10 + 2) / 3\n",
  },
  {
    id: "uytgeyan",
    title: "Meniň üýtgeýänlerim",
    description: "Atlara baha ber we olary ulan.",
    category: "Sanlar",
    code: "# Üýtgeýän — bahany ýatda saklaýar\n\ngoý alma = 5\ngoý armyt = 3\nýaz alma + armyt\n",
  },
  {
    id: "sert",
    title: "Eger şeýle bolsa…",
    description: "Şerte görä dürli jogaplary görkez.",
    category: "Pikirlenmek",
    code: '# Şert bilen saýlamak\n\ngoý ýaş = 9\n\neger ýaş >= 7\n    ýaz "Salam, okuwçy!"\nbolmasa\n    ýaz "Salam, dost!"\ngutardy\n',
  },
  {
    id: "gaytala",
    title: "Ýene bir gezek!",
    description: "Bir buýrugy birnäçe gezek gaýtala.",
    category: "Pikirlenmek",
    code: "# Bäşe çenli sana\n\ngoý san = 1\ngaýtala 5\n    ýaz san\n    goý san = san + 1\ngutardy\n",
  },
  {
    id: "inedordul",
    title: "Gök inedördül",
    description: "Dört ädim, dört burç. Ilkinji çyzgyň!",
    category: DRAWING_CATEGORY,
    code: '# Gök inedördül çyzalyň\n\nreňk "gök"\n\ngaýtala 4\n    öňe 100\n    saga 90\ngutardy\n\nýaz "Inedördül taýýar!"\n',
  },
  {
    id: "ucburc",
    title: "Ýaşyl üçburçluk",
    description: "Üç tarapy bolan şekili çyz.",
    category: DRAWING_CATEGORY,
    code: '# Üçburçlugyň daşky burçy: 120°\n\nreňk "ýaşyl"\ngaýtala 3\n    öňe 140\n    saga 120\ngutardy\n',
  },
  {
    id: "nagyş",
    title: "Reňkli nagyş",
    description: "Burçlary üýtgedip, täze nagyş döret.",
    category: DRAWING_CATEGORY,
    code: '# Reňkler bilen oýna\n\ngaýtala 18\n    reňk "gök"\n    öňe 100\n    saga 100\n    reňk "benewşe"\n    öňe 100\n    saga 100\n    reňk "ýaşyl"\n    öňe 100\n    saga 100\ngutardy\n',
  },
  {
    id: "tanyslyk",
    title: "Tanyş bolalyň",
    description: "Adyňy giriz we şahsy salam al.",
    category: "Giriş",
    code: 'goý at = giriz("Adyň: ")\nýaz "Salam, " + at + "!"\n',
  },
  {
    id: "kalkulyator",
    title: "Iki sany goş",
    description: "Jogaplary sana öwür we jemini tap.",
    category: "Giriş",
    code: 'goý birinji = san(giriz("Birinji san: "))\ngoý ikinji = san(giriz("Ikinji san: "))\nýaz "Jemi: " + tekst(birinji + ikinji)\n',
  },
  {
    id: "tekst",
    title: "Teksti öwren",
    description: "Tekstiň uzynlygyny hasapla.",
    category: "Giriş",
    code: 'goý at = giriz("Adyň: ")\nýaz "Uzynlygy: " + tekst(uzynlyk(at))\nýaz tekst(2 > 1)\n',
  },
  {
    id: "massiw",
    title: "Sanlaryň sanawy",
    description: "Massiw döret, elementlerini üýtget we täze baha goş.",
    category: "Massiwler",
    code: "goý sanlar = [10, 20, 30]\ngoý sanlar[1] = 25\ngoý sanlar = goş(sanlar, 40)\nýaz sanlar\nýaz uzynlyk(sanlar)\nýaz aýyr(sanlar, 0)\n",
  },
  {
    id: "funksiya",
    title: "Öz funksiýaň",
    description: "Parametrler bilen gaýtadan ulanylýan hasaplama döret.",
    category: "Funksiýalar",
    code: "funksiýa jem(a, b)\n    gaýtar a + b\ngutardy\n\nýaz jem(12, 8)\nýaz jem(3, jem(4, 5))\n",
  },
  {
    id: "faktorial",
    title: "Rekursiýa: faktorial",
    description: "Funksiýanyň özüni çagyrmagy we tamamlanýan şert.",
    category: "Funksiýalar",
    code: "funksiýa faktorial(n)\n    eger n <= 1\n        gaýtar 1\n    gutardy\n    gaýtar n * faktorial(n - 1)\ngutardy\n\nýaz faktorial(7)\n",
  },
  {
    id: "massiw-jem",
    title: "Massiwiň jemi",
    description: "Massiwi funksiýa ber we ähli sanlaryň jemini tap.",
    category: "Massiwler",
    code: "funksiýa jemi(sanlar)\n    goý netije = 0\n    goý i = 0\n    gaýtala uzynlyk(sanlar)\n        goý netije = netije + sanlar[i]\n        goý i = i + 1\n    gutardy\n    gaýtar netije\ngutardy\n\nýaz jemi([5, 10, 15, 20])\n",
  },
];

// The example whose tab is open when the program starts.
export const START_EXAMPLE: Example = EXAMPLES.find((e) => e.id === "inedordul")!;

export const isDrawing = (example: Example): boolean => example.category === DRAWING_CATEGORY;

// The first three lines that say something: neither empty nor a comment.
export function preview(code: string): string {
  return code
    .split("\n")
    .filter((line) => line.trim() !== "" && !line.startsWith("#"))
    .slice(0, 3)
    .join("\n");
}

// "01" to "15".
export const badgeNumber = (index: number): string => String(index + 1).padStart(2, "0");
